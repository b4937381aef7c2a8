#include "platform/remeshing/relax_blocks.h"

#include <algorithm>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/mesh_element_quality.h"
#include "platform/remeshing/vertex_smoothing.h"

namespace ostra {
namespace {

// Tetrahedra at least this good are left alone.
constexpr double GOOD_QUALITY = 0.5;
// A change must raise the worst quality it touches by more than this.
constexpr double MIN_GAIN = 1e-6;
constexpr index_t MAX_SWEEPS = 5;

double worst_old(const SolidMesh<3>& mesh,
                 const detail::TetrahedraReplacement& replacement) {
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

// The unique vertices whose surroundings changed since they were last
// tried: a vertex tried without moving gives the same answer again until
// its star changes (it or a neighbour moves, a flip replaces one of its
// tetrahedra), so later sweeps only try the unsettled ones.
class UnsettledVertices {
public:
    explicit UnsettledVertices(index_t nb_unique_vertices)
        : unsettled_(nb_unique_vertices, true) {}

    bool is_unsettled(index_t unique_vertex) const { return unsettled_[unique_vertex]; }
    void settle(index_t unique_vertex) { unsettled_[unique_vertex] = false; }
    void unsettle(index_t unique_vertex) { unsettled_[unique_vertex] = true; }
    // A moved vertex changes its own star and its neighbours'.
    void unsettle_around(const BRep& model, const BRepGeometricModifier& modifier,
                         index_t unique_vertex) {
        unsettle(unique_vertex);
        for (const auto neighbour :
             detail::unique_vertex_neighbours(model, modifier, unique_vertex)) {
            unsettle(neighbour);
        }
    }
    // A flip changes the stars of the vertices of the tetrahedra it replaces.
    void unsettle_replaced(const BRep& model, const Block3D& block,
                           absl::Span<const index_t> tetrahedra) {
        for (const auto tetrahedron : tetrahedra) {
            for (const auto vertex : block.mesh().polyhedron_vertices(tetrahedron)) {
                unsettle(model.unique_vertex({block.component_id(), vertex}));
            }
        }
    }

private:
    std::vector<bool> unsettled_;
};

// The flip around a bad tetrahedron (2-3 across one of its facets, or the
// removal of one of its edges) that raises the worst quality of the
// tetrahedra it replaces the most; applied when it helps. Returns whether a
// flip was made.
bool flip_around(const BRep& model, const Block3D& block, BRepGeometricModifier& modifier,
                 index_t tetrahedron, UnsettledVertices& unsettled) {
    const auto& mesh = block.mesh();
    const detail::BlockFlips flips{model, block};
    double best_gain = MIN_GAIN;
    std::optional<PolyhedronFacet> best_facet;
    std::optional<std::array<index_t, 2>> best_edge;
    std::vector<index_t> best_replaced;
    const auto consider = [&](const std::optional<detail::TetrahedraReplacement>& plan) {
        if (!plan) return false;
        const double gain = worst_new(mesh, *plan) - worst_old(mesh, *plan);
        if (gain <= best_gain) return false;
        best_gain = gain;
        best_replaced = plan->old_tetrahedra;
        return true;
    };
    for (local_index_t f = 0; f < 4; ++f) {
        const PolyhedronFacet facet{tetrahedron, f};
        if (mesh.is_polyhedron_facet_on_border(facet)) continue;
        if (consider(flips.plan_flip23(facet))) {
            best_facet = facet;
            best_edge.reset();
        }
    }
    for (const auto& edge : mesh.polyhedron_edges_vertices(tetrahedron)) {
        if (consider(flips.plan_edge_removal(edge[0], edge[1]))) {
            best_edge = edge;
            best_facet.reset();
        }
    }
    if (best_facet || best_edge) unsettled.unsettle_replaced(model, block, best_replaced);
    if (best_facet) {
        modifier.flip23(block, *best_facet);
        return true;
    }
    if (best_edge) {
        modifier.remove_edge(block, *flips.facet_edge((*best_edge)[0], (*best_edge)[1]));
        return true;
    }
    return false;
}

double worst_quality(const Block3D& block, const BRepGeometricModifier& modifier) {
    double worst = 1.;
    const auto& mesh = block.mesh();
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        if (modifier.is_tetrahedron_active(block, t)) {
            worst = std::min(worst, detail::tetrahedron_quality(mesh, t));
        }
    }
    return worst;
}

bool is_block_interior(const BRep& model, index_t unique_vertex) {
    const auto& vertices = model.component_mesh_vertices(unique_vertex);
    return !vertices.empty() &&
           std::all_of(vertices.begin(), vertices.end(),
                       [](const ComponentMeshVertex& vertex) {
                           return vertex.component_id.type() == ComponentType::block();
                       });
}

index_t smooth_block_vertices(const BRep& model, BRepGeometricModifier& modifier,
                              UnsettledVertices& unsettled) {
    index_t nb_moves = 0;
    for (index_t u = 0; u < model.nb_unique_vertices(); ++u) {
        if (!unsettled.is_unsettled(u) || !is_block_interior(model, u)) continue;
        unsettled.settle(u);
        if (detail::improve_vertex_position(model, modifier, u,
                                            detail::VertexFreedom::free, MIN_GAIN)) {
            unsettled.unsettle_around(model, modifier, u);
            ++nb_moves;
        }
    }
    return nb_moves;
}

index_t flip_block(const BRep& model, const Block3D& block,
                   BRepGeometricModifier& modifier, UnsettledVertices& unsettled) {
    index_t nb_flips = 0;
    const index_t nb_tetrahedra = block.mesh().nb_polyhedra();
    for (index_t t = 0; t < nb_tetrahedra; ++t) {
        if (!modifier.is_tetrahedron_active(block, t) ||
            detail::tetrahedron_quality(block.mesh(), t) >= GOOD_QUALITY) {
            continue;
        }
        nb_flips += flip_around(model, block, modifier, t, unsettled) ? 1 : 0;
    }
    return nb_flips;
}

}  // namespace

RelaxationStatistics relax_blocks(const BRep& model, BRepGeometricModifier& modifier) {
    RelaxationStatistics statistics;
    for (const auto& block : model.blocks()) {
        statistics.worst_quality_before =
            std::min(statistics.worst_quality_before, worst_quality(block, modifier));
    }
    // Moves and flips alternate: each opens moves and flips to the other.
    UnsettledVertices unsettled{model.nb_unique_vertices()};
    for (index_t sweep = 0; sweep < MAX_SWEEPS; ++sweep) {
        const auto nb_moves = smooth_block_vertices(model, modifier, unsettled);
        index_t nb_flips = 0;
        for (const auto& block : model.blocks())
            nb_flips += flip_block(model, block, modifier, unsettled);
        statistics.nb_moves += nb_moves;
        statistics.nb_swaps += nb_flips;
        if (nb_moves + nb_flips == 0) break;
    }
    for (const auto& block : model.blocks()) {
        statistics.worst_quality_after =
            std::min(statistics.worst_quality_after, worst_quality(block, modifier));
    }
    return statistics;
}

}  // namespace ostra
