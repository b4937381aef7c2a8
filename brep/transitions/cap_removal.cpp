/*
 * Removes thin boundary tetrahedra from each block by flipping the surface edge beneath them.
 * remove_boundary_caps runs one CapRemoval per block. Its apply scans the poor tetrahedra;
 * cap_triangles and oriented check that two border facets are triangles of one surface sharing an
 * edge that lies on no line. remove then flips that edge once can_flip accepts it, first retiling
 * the block beyond when the surface is an interface. Edits only deactivate cells and polygons, so
 * indices stay stable while the blocks are scanned; delete_inactive_elements deletes those
 * elements afterwards and recomputes adjacencies.
 */
#include "brep/transitions/cap_removal.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/modification/surface_edge_swap.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra::internal {
namespace {

// A cap's two border triangles (p, q, r) and (q, p, s) of one surface, in
// that surface's vertices.
struct CapTriangles {
    uuid surface;
    // Indices of the two triangles in the surface mesh; remove deactivates both.
    std::array<index_t, 2> polygons;
    // p and q are the shared edge's ends, r is the first triangle's apex and s the second's; the
    // flip trades edge p-q for r-s.
    std::array<index_t, 4> vertices;
    // The block on the surface's other side, if any.
    std::optional<uuid> beyond;
};

// The tetrahedra of the block beyond an interface cap that replace its fan
// around the cap's edge: the fan closed by the cap, its edge removed.
struct BeyondRetiling {
    uuid block;
    // The fan's tetrahedra in the beyond block's mesh, deactivated by apply_beyond.
    std::vector<index_t> old_tetrahedra;
    // Vertex quadruples of the replacing tetrahedra, in the beyond block's indices, as
    // triangulate_fan returned them.
    std::vector<detail::TetrahedronVertices> new_tetrahedra;
};

// Whether (p, s, r) and (s, q, r) face the way (p, q, r) and (q, p, s) do,
// and r-s is no edge of the surface yet.
bool can_flip(const SurfaceMesh<3>& mesh, const std::array<index_t, 4>& vertices) {
    // An existing r-s edge in either direction would be duplicated by the flip, so the cap is
    // refused.
    const auto [p, q, r, s] = vertices;
    if (mesh.polygon_edge_from_vertices({r, s}) ||
        mesh.polygon_edge_from_vertices({s, r}))
        return false;
    return detail::is_flip_facing_kept(mesh, vertices);
}

// Works on one block's solid. model_ serves lookups and builder_ serves edits, and solid_builder_
// is created once and reused for every removal in the block.
class CapRemoval {
public:
    // Both dynamic_casts to references throw std::bad_cast when the block mesh is not a
    // HybridSolid<3>.
    CapRemoval(const BRep& model, BRepBuilder& builder, const Block3D& block,
               double max_quality)
        : model_(model),
          builder_(builder),
          block_(block),
          solid_(dynamic_cast<HybridSolid<3>&>(
              builder.modifiable_block(block.id()).modifiable_mesh())),
          solid_builder_(HybridSolidBuilder<3>::create(solid_)),
          max_quality_(max_quality) {}

    void apply() {
        // The count is taken once, so polyhedra created after this point are not visited.
        const auto nb_polyhedra = solid_.nb_polyhedra();
        for (index_t polyhedron = 0; polyhedron < nb_polyhedra; ++polyhedron) {
            // Skips cells deactivated earlier in this pass, non-tetrahedra, and tetrahedra whose
            // quality reaches max_quality_; only strictly poorer ones are candidates.
            if (!solid_.is_polyhedron_active(polyhedron) ||
                solid_.polyhedron_type(polyhedron) != CellType::tetrahedron ||
                detail::tetrahedron_quality(solid_, polyhedron) >= max_quality_) {
                continue;
            }
            if (const auto cap = cap_triangles(polyhedron)) remove(polyhedron, *cap);
        }
    }

private:
    // Maps a vertex of this block's mesh to its unique model vertex, through which surfaces and
    // lines sharing it are found.
    index_t unique_vertex(index_t vertex) const {
        return model_.unique_vertex({block_.component_id(), vertex});
    }

    // The tetrahedron's two border facets and, when they are triangles of
    // one surface bounding this block only and meet on no line, those
    // triangles.
    std::optional<CapTriangles> cap_triangles(index_t tetrahedron) const {
        absl::InlinedVector<PolyhedronFacetVertices, 2> border;
        for (local_index_t f = 0; f < 4; ++f) {
            if (!solid_.polyhedron_adjacent({tetrahedron, f}))
                border.push_back(solid_.polyhedron_facet_vertices({tetrahedron, f}));
        }
        // A cap needs exactly two facets with no adjacent polyhedron; one, three or four such
        // facets reject it.
        if (border.size() != 2) return std::nullopt;
        std::array<std::array<index_t, 3>, 2> uniques;
        for (std::size_t k = 0; k < 2; ++k) {
            for (std::size_t v = 0; v < 3; ++v)
                uniques[k][v] = unique_vertex(border[k][v]);
        }
        // Each result is keyed by surface id; a candidate surface must hold exactly one polygon
        // for each facet's three unique vertices.
        const auto first = detail::surface_component_mesh_polygons(model_, uniques[0]);
        const auto second = detail::surface_component_mesh_polygons(model_, uniques[1]);
        for (const auto& [surface_id, polygons] : first) {
            const auto other = second.find(surface_id);
            if (polygons.size() != 1 || other == second.end() ||
                other->second.size() != 1)
                continue;
            const auto& surface = model_.surface(surface_id);
            std::vector<uuid> blocks;
            for (const auto& block : model_.incidences(surface))
                blocks.push_back(block.id());
            // Surfaces bounding more than two blocks are skipped; with exactly two, the one that
            // is not this block becomes cap->beyond.
            if (blocks.size() > 2) continue;
            auto cap = oriented(surface, {polygons.front(), other->second.front()});
            if (cap && blocks.size() == 2)
                cap->beyond = blocks[0] == block_.id() ? blocks[1] : blocks[0];
            // Returns on the first matching surface even when oriented rejected it, so later
            // surfaces are never tried.
            return cap;
        }
        return std::nullopt;
    }

    // The triangles' vertices as (p, q, r) and (q, p, s); none when either
    // is not a triangle or their shared edge is on a line.
    std::optional<CapTriangles> oriented(const Surface3D& surface,
                                         const std::array<index_t, 2>& polygons) const {
        const auto& mesh = surface.mesh();
        // Only a pair of triangles can be flipped; any other polygon makes the cap unusable.
        if (mesh.nb_polygon_vertices(polygons[0]) != 3 ||
            mesh.nb_polygon_vertices(polygons[1]) != 3) {
            return std::nullopt;
        }
        const auto first = mesh.polygon_vertices(polygons[0]);
        const auto second = mesh.polygon_vertices(polygons[1]);
        // Tries each edge p->q of the first triangle and looks for it run as q->p in the second.
        // Example: first (0,1,2) and second (1,0,3) match at e=0, k=0, giving p=0, q=1, r=2, s=3.
        for (local_index_t e = 0; e < 3; ++e) {
            const auto p = first[e];
            const auto q = first[(e + 1) % 3];
            const auto r = first[(e + 2) % 3];
            for (local_index_t k = 0; k < 3; ++k) {
                if (second[k] != q || second[(k + 1) % 3] != p) continue;
                // A shared edge that is also an edge of some line must stay, so the cap is
                // rejected.
                if (!detail::line_component_mesh_edges(
                         model_, {model_.unique_vertex({surface.component_id(), p}),
                                  model_.unique_vertex({surface.component_id(), q})})
                         .empty()) {
                    return std::nullopt;
                }
                return CapTriangles{
                    surface.id(), polygons, {p, q, r, second[(k + 2) % 3]}, std::nullopt};
            }
        }
        // The triangles share no edge in opposite directions.
        return std::nullopt;
    }

    // Across an interface, the block beyond takes the cap: its tetrahedra
    // around the cap's edge, all tetrahedra, are retiled without that edge
    // (the best triangulation of their ring closed by the cap's far side),
    // when their worst beats the cap and the tetrahedra they replace.
    std::optional<BeyondRetiling> retile_beyond(const CapTriangles& cap,
                                                double cap_quality) const {
        const auto& block = model_.block(*cap.beyond);
        const auto& surface = model_.surface(cap.surface);
        std::array<index_t, 4> vertices{};
        for (std::size_t k = 0; k < 4; ++k) {
            const auto found = model_.component_mesh_vertices(
                model_.unique_vertex({surface.component_id(), cap.vertices[k]}),
                block.id());
            // Each cap vertex must have exactly one copy in the beyond block's mesh; none or
            // several give no retiling.
            if (found.size() != 1) return std::nullopt;
            vertices[k] = found.front();
        }
        const auto& solid = block.mesh();
        const auto fan = detail::edge_fan(solid, vertices[0], vertices[1]);
        // Only an open fan around p-q is retiled; a missing or closed fan gives none.
        if (!fan || fan->closed) return std::nullopt;
        // worst starts at the cap's quality, so new tetrahedra must beat the cap and every fan
        // tetrahedron. Example: cap 0.05 and fan minimum 0.2 give worst 0.05.
        double worst = cap_quality;
        for (const auto t : fan->tetrahedra) {
            // A pyramid or any other non-tetrahedron in the fan aborts the retiling.
            if (solid.polyhedron_type(t) != CellType::tetrahedron) return std::nullopt;
            worst = std::min(worst, detail::tetrahedron_quality(solid, t));
        }
        const auto retiled =
            detail::BlockFlips{model_, block}.triangulate_fan(fan->a, fan->b, fan->ring);
        if (!retiled) return std::nullopt;
        for (const auto& t : *retiled) {
            // The comparison is strict: a single new tetrahedron equal to worst rejects the whole
            // retiling.
            if (detail::tetrahedron_quality(solid, t) <= worst) return std::nullopt;
        }
        return BeyondRetiling{
            block.id(), {fan->tetrahedra.begin(), fan->tetrahedra.end()}, *retiled};
    }

    void apply_beyond(const BeyondRetiling& retiling) {
        // A separate builder for the other block's mesh. The old tetrahedra are only deactivated,
        // so their indices stay valid until delete_inactive_elements.
        auto builder = HybridSolidBuilder<3>::create(dynamic_cast<HybridSolid<3>&>(
            builder_.modifiable_block(retiling.block).modifiable_mesh()));
        for (const auto t : retiling.old_tetrahedra) builder->deactivate_polyhedron(t);
        std::vector<index_t> created;
        for (const auto& t : retiling.new_tetrahedra)
            created.push_back(builder->create_tetrahedron(t));
        // Adjacencies are computed only around the created tetrahedra.
        builder->compute_polyhedron_adjacencies(created);
    }

    void remove(index_t tetrahedron, const CapTriangles& cap) {
        const auto& surface = model_.surface(cap.surface);
        // The flip check comes before any edit, so a rejected cap leaves both blocks untouched.
        if (!can_flip(surface.mesh(), cap.vertices)) return;
        if (cap.beyond) {
            const auto retiling =
                retile_beyond(cap, detail::tetrahedron_quality(solid_, tetrahedron));
            if (!retiling) return;
            // The beyond block is edited before this one; once it is, the removal below always
            // follows, keeping both sides of the interface matched.
            apply_beyond(*retiling);
        }
        // Neighbours across the tetrahedron's facets lose their link to it, so no active cell
        // keeps pointing at a deactivated one.
        for (local_index_t f = 0; f < 4; ++f) {
            if (const auto beyond = solid_.polyhedron_adjacent_facet({tetrahedron, f}))
                solid_builder_->unset_polyhedron_adjacent(*beyond);
        }
        // Only deactivated: apply skips it from now on, and delete_inactive_elements removes it at
        // the end.
        solid_builder_->deactivate_polyhedron(tetrahedron);
        auto surface_builder =
            PolygonalSurfaceBuilder<3>::create(dynamic_cast<PolygonalSurface<3>&>(
                builder_.modifiable_surface(cap.surface).modifiable_mesh()));
        const auto [p, q, r, s] = cap.vertices;
        for (const auto polygon : cap.polygons)
            surface_builder->deactivate_polygon(polygon);
        // The triangles (p,q,r) and (q,p,s) become (p,s,r) and (s,q,r), swapping edge p-q for r-s
        // with the facing that can_flip checked.
        surface_builder->create_polygon(std::array{p, s, r});
        surface_builder->create_polygon(std::array{s, q, r});
    }

    const BRep& model_;
    BRepBuilder& builder_;
    const Block3D& block_;
    HybridSolid<3>& solid_;
    std::unique_ptr<HybridSolidBuilder<3>> solid_builder_;
    // Tetrahedra at or above this quality are left alone.
    double max_quality_;
};

// Per element, whether it is inactive; none when all are active.
template <typename IsActive>
std::optional<std::vector<bool>> inactive_elements(index_t nb_elements,
                                                   IsActive is_active) {
    // Example: three elements with only the middle one inactive give {false, true, false}; with
    // none inactive the result is nullopt and callers skip deletion.
    std::vector<bool> inactive(nb_elements);
    for (index_t e = 0; e < nb_elements; ++e) inactive[e] = !is_active(e);
    if (std::find(inactive.begin(), inactive.end(), true) == inactive.end())
        return std::nullopt;
    return inactive;
}

// Deletes the elements the removals left inactive.
void delete_inactive_elements(const BRep& model, BRepBuilder& builder) {
    // Blocks first, then surfaces; only meshes holding an inactive element are rebuilt, and each
    // of those gets all its adjacencies recomputed.
    for (const auto& block : model.blocks()) {
        auto& solid = dynamic_cast<HybridSolid<3>&>(
            builder.modifiable_block(block.id()).modifiable_mesh());
        const auto inactive = inactive_elements(
            solid.nb_polyhedra(),
            [&solid](index_t p) { return solid.is_polyhedron_active(p); });
        if (!inactive) continue;
        auto solid_builder = HybridSolidBuilder<3>::create(solid);
        solid_builder->delete_polyhedra(*inactive);
        solid_builder->compute_polyhedron_adjacencies();
    }
    for (const auto& surface : model.surfaces()) {
        auto& mesh = dynamic_cast<PolygonalSurface<3>&>(
            builder.modifiable_surface(surface.id()).modifiable_mesh());
        const auto inactive = inactive_elements(
            mesh.nb_polygons(), [&mesh](index_t p) { return mesh.is_polygon_active(p); });
        if (!inactive) continue;
        auto surface_builder = PolygonalSurfaceBuilder<3>::create(mesh);
        surface_builder->delete_polygons(*inactive);
        surface_builder->compute_polygon_adjacencies();
    }
}

}  // namespace

// Deletion waits until every block is processed, because removals only deactivate and later blocks
// still look cells and polygons up by index.
void remove_boundary_caps(const BRep& model, BRepBuilder& builder, double max_quality) {
    for (const auto& block : model.blocks()) {
        CapRemoval{model, builder, block, max_quality}.apply();
    }
    delete_inactive_elements(model, builder);
}

}  // namespace ostra::internal
