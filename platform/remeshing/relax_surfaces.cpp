/*
 * Relaxes the triangles of each surface in sweeps, stopping early once a sweep changes nothing.
 * Each sweep first moves the vertices that lie on that surface alone, then swaps an edge of each
 * poor triangle where a swap helps and keeps the shape. A RelaxationClock, shared by both steps
 * across all surfaces, records which unique vertices and triangles were already tried, so later
 * sweeps revisit only what a change touched. The public overloads differ only in how the clock
 * starts: everywhere, from the vertices marked in `near`, or from what StarChanges reports for the
 * swap kind in use.
 */
#include "platform/remeshing/relax_surfaces.h"

#include <algorithm>
#include <limits>

#include "platform/modification/surface_edge_swap.h"
#include "platform/remeshing/mesh_element_quality.h"
#include "platform/remeshing/relaxation_clock.h"
#include "platform/remeshing/vertex_smoothing.h"

namespace ostra {
namespace {

// Triangles at least this good are left alone.
constexpr double GOOD_QUALITY = 0.5;
// A change must raise the worst quality it touches by more than this.
constexpr double MIN_GAIN = 1e-6;
// Number of sweeps per surface when options.nb_iterations is 0.
constexpr index_t DEFAULT_SWEEPS = 5;
// Only edges between triangles this close to coplanar (cosine of the angle
// between their normals) are swapped: on a curved surface a swap would move
// the surface, and the model's shape and volume must stay.
constexpr double COPLANAR_COSINE = 1. - 1e-9;

// A triangle with its vertex on the edge (or nearly) lies in the other's
// plane whatever way rounding turns its normal.
bool is_flat(const SurfaceMesh<3>& mesh, const PolygonEdge& edge) {
    // An edge with no adjacent triangle never counts as flat.
    const auto adjacent = mesh.polygon_adjacent(edge);
    if (!adjacent) return false;
    const auto degenerate = [&mesh](index_t triangle) {
        const auto v = mesh.polygon_vertices(triangle);
        return detail::is_degenerate_triangle(mesh.point(v[0]), mesh.point(v[1]),
                                              mesh.point(v[2]));
    };
    // When exactly one of the two triangles is degenerate, its normal is unreliable, so the pair
    // counts as flat without comparing normals.
    if (degenerate(edge.polygon) != degenerate(*adjacent)) return true;
    const auto normal = mesh.polygon_normal(edge.polygon);
    const auto other = mesh.polygon_normal(*adjacent);
    // A missing normal on either side means not flat; the cosine bound admits angles up to about
    // 4.5e-5 radians between normals.
    return normal && other && normal->dot(*other) >= COPLANAR_COSINE;
}

// The largest change of a block's volume that the swap makes, in absolute
// value.
double largest_block_volume_change(const BRep& model,
                                   const detail::SurfaceEdgeSwap& swap) {
    double largest = 0;
    // Per block, the new tetrahedra's signed volumes minus the old tetrahedra's volumes, e.g. old
    // 1.0 and 0.5, new 0.9 and 0.58, change -0.02, counted as 0.02.
    for (const auto& [block, replacement] : swap.blocks) {
        const auto& mesh = model.block(block).mesh();
        double change = 0;
        for (const auto tetrahedron : replacement.old_tetrahedra) {
            change -= mesh.polyhedron_volume(tetrahedron);
        }
        for (const auto& v : replacement.new_tetrahedra) {
            change += OwnerTetrahedron{mesh.point(v[0]), mesh.point(v[1]),
                                       mesh.point(v[2]), mesh.point(v[3])}
                          .signed_volume();
        }
        largest = std::max(largest, std::fabs(change));
    }
    return largest;
}

// Whether the swap keeps the surface's shape within the options' bound.
bool keeps_shape(const BRep& model, const SurfaceMesh<3>& mesh, const PolygonEdge& edge,
                 const detail::SurfaceEdgeSwap& swap,
                 const SurfaceRelaxerOptions<3>& options) {
    if (is_flat(mesh, edge)) return true;
    // A bent edge with no volume allowance is refused outright.
    if (options.max_swap_volume_change <= 0) return false;
    const auto ends = mesh.polygon_edge_vertices(edge);
    const double length = Vector<3>{mesh.point(ends[0]), mesh.point(ends[1])}.length();
    // The allowance scales with the current edge's length cubed: a bound of 0.0002 on an edge of
    // length 0.5 allows 0.0002 × 0.125 = 2.5e-5.
    return largest_block_volume_change(model, swap) <=
           options.max_swap_volume_change * length * length * length;
}

// How much the swap raises the worst quality of the triangles and
// tetrahedra it replaces.
double swap_gain(const BRep& model, const SurfaceMesh<3>& mesh,
                 const detail::SurfaceEdgeSwap& swap) {
    // Both start at the largest double so the first element sets them; worst qualities from
    // triangles and tetrahedra are mixed in one minimum, e.g. old worst 0.3 and new worst 0.45
    // give a gain of 0.15.
    double worst_old = std::numeric_limits<double>::max();
    double worst_new = std::numeric_limits<double>::max();
    for (const auto triangle : swap.old_triangles) {
        worst_old = std::min(
            worst_old, detail::triangle_quality(mesh, mesh.polygon_vertices(triangle)));
    }
    for (const auto& triangle : swap.new_triangles) {
        worst_new = std::min(worst_new, detail::triangle_quality(mesh, triangle));
    }
    for (const auto& [block, replacement] : swap.blocks) {
        const auto& block_mesh = model.block(block).mesh();
        for (const auto tetrahedron : replacement.old_tetrahedra) {
            worst_old =
                std::min(worst_old, detail::tetrahedron_quality(block_mesh, tetrahedron));
        }
        for (const auto& tetrahedron : replacement.new_tetrahedra) {
            worst_new =
                std::min(worst_new, detail::tetrahedron_quality(block_mesh, tetrahedron));
        }
    }
    return worst_new - worst_old;
}

// The vertices of the elements a swap replaces, whose stars it changes.
std::vector<index_t> swapped_vertices(const BRep& model, const Surface3D& surface,
                                      const detail::SurfaceEdgeSwap& swap) {
    const auto& mesh = surface.mesh();
    // The block tetrahedra's vertices are appended after the surface triangles' vertices.
    auto vertices = detail::element_unique_vertices(
        model, surface.component_id(), swap.old_triangles,
        [&mesh](index_t t) { return mesh.polygon_vertices(t); });
    for (const auto& [id, replacement] : swap.blocks) {
        const auto& block = model.block(id);
        const auto more = detail::element_unique_vertices(
            model, block.component_id(), replacement.old_tetrahedra,
            [&block](index_t t) { return block.mesh().polyhedron_vertices(t); });
        vertices.insert(vertices.end(), more.begin(), more.end());
    }
    return vertices;
}

// Swaps the edge of a bad triangle whose swap helps most; returns whether
// one was swapped.
bool swap_around(const BRep& model, const Surface3D& surface,
                 BRepGeometricModifier& modifier, index_t triangle,
                 const SurfaceRelaxerOptions<3>& options,
                 detail::RelaxationClock& clock) {
    const auto& mesh = surface.mesh();
    // Only gains strictly above MIN_GAIN qualify, and a later edge must beat the best so far, so
    // ties keep the lower local edge index.
    double best_gain = MIN_GAIN;
    std::optional<PolygonEdge> best;
    std::optional<detail::SurfaceEdgeSwap> best_swap;
    for (local_index_t e = 0; e < 3; ++e) {
        const PolygonEdge edge{triangle, e};
        // Same refusal as keeps_shape, checked before planning so bent edges cost nothing when
        // curved swaps are off.
        if (!is_flat(mesh, edge) && options.max_swap_volume_change <= 0) continue;
        auto swap = detail::plan_surface_edge_swap(model, surface, edge);
        if (!swap || !keeps_shape(model, mesh, edge, *swap, options)) continue;
        const double gain = swap_gain(model, mesh, *swap);
        if (gain > best_gain) {
            best_gain = gain;
            best = edge;
            best_swap = std::move(swap);
        }
    }
    if (!best) return false;
    // Recorded before the swap, while the plan's old element indices still describe the current
    // meshes.
    clock.changed(swapped_vertices(model, surface, *best_swap));
    modifier.swap_edge(surface, *best);
    return true;
}

// Worst quality over the surface's active triangles; 1 when none is active.
double worst_quality(const Surface3D& surface, const BRepGeometricModifier& modifier) {
    double worst = 1.;
    const auto& mesh = surface.mesh();
    for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
        if (modifier.is_polygon_active(surface, p)) {
            worst =
                std::min(worst, detail::triangle_quality(mesh, mesh.polygon_vertices(p)));
        }
    }
    return worst;
}

// A vertex of this surface only (no line, corner or other surface).
bool is_surface_interior(const BRep& model, const Surface3D& surface,
                         index_t unique_vertex) {
    // Block entries are ignored; any line, corner or other surface entry makes the vertex
    // non-interior, so only such vertices are moved by smooth_surface_vertices.
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto& type = vertex.component_id.type();
        if (type == ComponentType::block()) continue;
        if (type != ComponentType::surface() ||
            vertex.component_id.id() != surface.id()) {
            return false;
        }
    }
    return true;
}

index_t smooth_surface_vertices(const BRep& model, const Surface3D& surface,
                                BRepGeometricModifier& modifier,
                                detail::RelaxationClock& clock) {
    index_t nb_moves = 0;
    const auto unique_vertices =
        model.vertex_identifier().component_unique_vertices(surface.component_id());
    // Walks the surface mesh's vertices but works on unique vertices; those without one, already
    // tried since their star last changed, or shared with another component are skipped.
    for (index_t v = 0; v < surface.mesh().nb_vertices(); ++v) {
        const auto u = unique_vertices[v];
        if (u == NO_ID || !clock.needs_try(u) || !is_surface_interior(model, surface, u))
            continue;
        // Marked tried before the attempt, so a vertex that cannot improve is not retried until
        // the clock sees a change near it.
        clock.tried(u);
        if (detail::improve_vertex_position(
                model, modifier, u, detail::VertexFreedom::on_surface, MIN_GAIN)) {
            // The clock learns the vertex moved, so its neighbours become candidates again.
            clock.moved(model, modifier, u);
            ++nb_moves;
        }
    }
    return nb_moves;
}

index_t swap_surface_edges(const BRep& model, const Surface3D& surface,
                           BRepGeometricModifier& modifier,
                           const SurfaceRelaxerOptions<3>& options,
                           detail::RelaxationClock& clock) {
    if (!options.swap_edges) return 0;
    index_t nb_swaps = 0;
    const auto& mesh = surface.mesh();
    // Read once: triangles added while this loop runs are not visited in this sweep, only in later
    // ones.
    const index_t nb_triangles = mesh.nb_polygons();
    for (index_t t = 0; t < nb_triangles; ++t) {
        if (!modifier.is_polygon_active(surface, t) ||
            !clock.needs_look(model, surface.component_id(), t,
                              mesh.polygon_vertices(t))) {
            continue;
        }
        // Good triangles and those with no useful swap are marked looked-at and skipped until
        // their star changes; a triangle that was swapped is not marked.
        if (detail::triangle_quality(mesh, mesh.polygon_vertices(t)) >= GOOD_QUALITY ||
            !swap_around(model, surface, modifier, t, options, clock)) {
            clock.looked_at(surface.component_id(), t);
            continue;
        }
        ++nb_swaps;
    }
    return nb_swaps;
}

RelaxationStatistics relax_with_clock(const BRep& model, BRepGeometricModifier& modifier,
                                      const SurfaceRelaxerOptions<3>& options,
                                      detail::RelaxationClock& clock) {
    RelaxationStatistics statistics;
    // An iteration count of 0 selects DEFAULT_SWEEPS.
    const auto nb_sweeps = options.nb_iterations == 0
                               ? DEFAULT_SWEEPS
                               : static_cast<index_t>(options.nb_iterations);
    // Surfaces are done one after another, all sweeps of one before the next; the before and after
    // worst qualities are minima over all surfaces.
    for (const auto& surface : model.surfaces()) {
        statistics.worst_quality_before =
            std::min(statistics.worst_quality_before, worst_quality(surface, modifier));
        for (index_t sweep = 0; sweep < nb_sweeps; ++sweep) {
            const auto nb_moves =
                smooth_surface_vertices(model, surface, modifier, clock);
            const auto nb_swaps =
                swap_surface_edges(model, surface, modifier, options, clock);
            statistics.nb_moves += nb_moves;
            statistics.nb_swaps += nb_swaps;
            // A sweep with neither a move nor a swap means a further sweep would find nothing new.
            if (nb_moves + nb_swaps == 0) break;
        }
        statistics.worst_quality_after =
            std::min(statistics.worst_quality_after, worst_quality(surface, modifier));
    }
    return statistics;
}

}  // namespace

RelaxationStatistics relax_surfaces(const BRep& model, BRepGeometricModifier& modifier,
                                    const SurfaceRelaxerOptions<3>& options) {
    // A clock built from the model alone starts with everything to try.
    detail::RelaxationClock clock{model};
    return relax_with_clock(model, modifier, options, clock);
}

RelaxationStatistics relax_surfaces(const BRep& model, BRepGeometricModifier& modifier,
                                    const SurfaceRelaxerOptions<3>& options,
                                    detail::StarChanges& changes) {
    using Step = detail::StarChanges::Step;
    // Flat-only and curved swap runs keep separate progress in `changes`, so taking the step for
    // one does not consume the other's pending changes.
    const auto step = options.max_swap_volume_change > 0 ? Step::curved_surface_swaps
                                                         : Step::flat_surface_swaps;
    // The marking taken from `changes` is handed to the overload that starts from `near`.
    return relax_surfaces(model, modifier, options, changes.take(model, modifier, step));
}

RelaxationStatistics relax_surfaces(const BRep& model, BRepGeometricModifier& modifier,
                                    const SurfaceRelaxerOptions<3>& options,
                                    const std::vector<bool>& near) {
    // The clock starts from the marked unique vertices and the triangles around them.
    detail::RelaxationClock clock{model, near};
    return relax_with_clock(model, modifier, options, clock);
}

}  // namespace ostra
