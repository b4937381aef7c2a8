/*
 * Improves the tetrahedra of a model's blocks, with a RelaxationClock deciding which unique
 * vertices to try and which tetrahedra to look at. Each sweep first tries to move each
 * block-interior vertex the clock asks for, then walks each block and flips around active
 * tetrahedra below GOOD_QUALITY. For each such tetrahedron, flip_around picks the 2-3 flip or edge
 * removal with the largest gain in worst quality. Every flip is reported to the clock before it is
 * made. Sweeps repeat until one changes nothing or MAX_SWEEPS is reached. The three entry points
 * differ only in how the clock is seeded.
 */
#include "platform/remeshing/relax_blocks.h"

#include <algorithm>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/mesh_element_quality.h"
#include "platform/remeshing/relaxation_clock.h"
#include "platform/remeshing/vertex_smoothing.h"

namespace ostra {
namespace {

// Tetrahedra at least this good are left alone.
constexpr double GOOD_QUALITY = 0.5;
// A change must raise the worst quality it touches by more than this.
constexpr double MIN_GAIN = 1e-6;
// This is the upper bound on the alternating move-and-flip sweeps of relax_with_clock; it stops
// earlier once a sweep changes nothing.
constexpr index_t MAX_SWEEPS = 5;

double worst_old(const SolidMesh<3>& mesh,
                 const detail::TetrahedraReplacement& replacement) {
    // An empty set of tetrahedra yields the largest double.
    double worst = std::numeric_limits<double>::max();
    for (const auto tetrahedron : replacement.old_tetrahedra) {
        worst = std::min(worst, detail::tetrahedron_quality(mesh, tetrahedron));
    }
    return worst;
}

double worst_new(const SolidMesh<3>& mesh,
                 const detail::TetrahedraReplacement& replacement) {
    double worst = std::numeric_limits<double>::max();
    for (const auto& vertices : replacement.new_tetrahedra) {
        worst = std::min(worst, detail::tetrahedron_quality(mesh, vertices));
    }
    return worst;
}

// The flip around a bad tetrahedron (2-3 across one of its facets, or the
// removal of one of its edges) that raises the worst quality of the
// tetrahedra it replaces the most; applied when it helps. Returns whether a
// flip was made.
bool flip_around(const BRep& model, const Block3D& block, BRepGeometricModifier& modifier,
                 index_t tetrahedron, detail::RelaxationClock& clock) {
    const auto& mesh = block.mesh();
    // Plans are only computed here; nothing changes in the mesh until a winner is applied below.
    const detail::BlockFlips flips{model, block};
    // Starting at MIN_GAIN means even the first plan must beat that threshold. Because a later
    // plan must be strictly better, ties keep the plan found earlier, so facets win ties against
    // edges.
    double best_gain = MIN_GAIN;
    std::optional<PolyhedronFacet> best_facet;
    std::optional<std::array<index_t, 2>> best_edge;
    std::vector<index_t> best_replaced;
    // A plan is taken when it beats the best so far and passes `is_valid`,
    // which is asked last: only of the plans that would be taken.
    const auto consider = [&](const std::optional<detail::TetrahedraReplacement>& plan,
                              const auto& is_valid) {
        if (!plan) return false;
        // The gain is the worst new quality minus the worst replaced one: replacing tetrahedra
        // whose worst is 0.1 with ones whose worst is 0.3 gives 0.2.
        const double gain = worst_new(mesh, *plan) - worst_old(mesh, *plan);
        if (gain <= best_gain || !is_valid(*plan)) return false;
        best_gain = gain;
        best_replaced = plan->old_tetrahedra;
        return true;
    };
    const auto any_plan = [](const detail::TetrahedraReplacement&) { return true; };
    // An edge removal is taken only when the block flips report no existing inner facet for the
    // plan.
    const auto unfolded = [&flips](const detail::TetrahedraReplacement& plan) {
        return !flips.has_existing_inner_facet(plan);
    };
    for (local_index_t f = 0; f < 4; ++f) {
        const PolyhedronFacet facet{tetrahedron, f};
        // A border facet has no tetrahedron on the other side to flip with.
        if (mesh.is_polyhedron_facet_on_border(facet)) continue;
        if (consider(flips.plan_flip23(facet), any_plan)) {
            best_facet = facet;
            best_edge.reset();
        }
    }
    for (const auto& edge : mesh.polyhedron_edges_vertices(tetrahedron)) {
        if (consider(flips.plan_ring_triangulation(edge[0], edge[1]), unfolded)) {
            best_edge = edge;
            best_facet.reset();
        }
    }
    if (best_facet || best_edge) {
        // The clock hears of the change before the flip, while the replaced tetrahedra still exist
        // to give their unique vertices.
        clock.changed(detail::element_unique_vertices(
            model, block.component_id(), best_replaced,
            [&mesh](index_t t) { return mesh.polyhedron_vertices(t); }));
    }
    if (best_facet) {
        modifier.flip23(block, *best_facet);
        return true;
    }
    if (best_edge) {
        // The modifier takes the edge as a facet edge, looked up again from the two vertex indices
        // the plan was made from.
        modifier.remove_edge(block, *flips.facet_edge((*best_edge)[0], (*best_edge)[1]));
        return true;
    }
    return false;
}

double worst_quality(const Block3D& block, const BRepGeometricModifier& modifier) {
    // This starts at 1, the quality of a regular tetrahedron, so a block with no active tetrahedra
    // reports 1.
    double worst = 1.;
    const auto& mesh = block.mesh();
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        if (modifier.is_tetrahedron_active(block, t)) {
            worst = std::min(worst, detail::tetrahedron_quality(mesh, t));
        }
    }
    return worst;
}

index_t smooth_block_vertices(const BRep& model, BRepGeometricModifier& modifier,
                              detail::RelaxationClock& clock) {
    index_t nb_moves = 0;
    for (index_t u = 0; u < model.nb_unique_vertices(); ++u) {
        // Only vertices inside a block move here, and only those the clock says still need a try.
        if (!clock.needs_try(u) || !detail::is_block_interior(model, u)) continue;
        // The vertex is recorded as tried before the attempt, whether or not it then moves.
        clock.tried(u);
        if (detail::improve_vertex_position(model, modifier, u,
                                            detail::VertexFreedom::free, MIN_GAIN)) {
            // Only successful moves are reported to the clock and counted.
            clock.moved(model, modifier, u);
            ++nb_moves;
        }
    }
    return nb_moves;
}

index_t flip_block(const BRep& model, const Block3D& block,
                   BRepGeometricModifier& modifier, detail::RelaxationClock& clock) {
    index_t nb_flips = 0;
    // The count is taken once, so tetrahedra created by flips in this loop lie beyond it and wait
    // for the next sweep.
    const index_t nb_tetrahedra = block.mesh().nb_polyhedra();
    for (index_t t = 0; t < nb_tetrahedra; ++t) {
        if (!modifier.is_tetrahedron_active(block, t) ||
            !clock.needs_look(model, block.component_id(), t,
                              block.mesh().polyhedron_vertices(t))) {
            continue;
        }
        // A good tetrahedron, or a bad one that no flip helps, is recorded as looked at. A
        // tetrahedron that was flipped around is not recorded.
        if (detail::tetrahedron_quality(block.mesh(), t) >= GOOD_QUALITY ||
            !flip_around(model, block, modifier, t, clock)) {
            clock.looked_at(block.component_id(), t);
            continue;
        }
        ++nb_flips;
    }
    return nb_flips;
}

RelaxationStatistics relax_with_clock(const BRep& model, BRepGeometricModifier& modifier,
                                      detail::RelaxationClock& clock) {
    RelaxationStatistics statistics;
    for (const auto& block : model.blocks()) {
        // This is the worst quality over all blocks before any change, starting from 1.
        statistics.worst_quality_before =
            std::min(statistics.worst_quality_before, worst_quality(block, modifier));
    }
    // Moves and flips alternate: each opens moves and flips to the other.
    for (index_t sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        const auto nb_moves = smooth_block_vertices(model, modifier, clock);
        index_t nb_flips = 0;
        for (const auto& block : model.blocks())
            nb_flips += flip_block(model, block, modifier, clock);
        statistics.nb_moves += nb_moves;
        statistics.nb_swaps += nb_flips;
        // A sweep with no move and no flip ends the loop early.
        if (nb_moves + nb_flips == 0) break;
    }
    for (const auto& block : model.blocks()) {
        statistics.worst_quality_after =
            std::min(statistics.worst_quality_after, worst_quality(block, modifier));
    }
    return statistics;
}

}  // namespace

RelaxationStatistics relax_blocks(const BRep& model, BRepGeometricModifier& modifier) {
    // This clock covers the whole model, with no restriction to marked vertices.
    detail::RelaxationClock clock{model};
    return relax_with_clock(model, modifier, clock);
}

RelaxationStatistics relax_blocks(const BRep& model, BRepGeometricModifier& modifier,
                                  const std::vector<bool>& near) {
    detail::RelaxationClock clock{model, near};
    return relax_with_clock(model, modifier, clock);
}

RelaxationStatistics relax_blocks(const BRep& model, BRepGeometricModifier& modifier,
                                  detail::StarChanges& changes) {
    // The vertices whose star changed since the last blocks step become the `near` mask.
    return relax_blocks(model, modifier,
                        changes.take(model, modifier, detail::StarChanges::Step::blocks));
}

}  // namespace ostra
