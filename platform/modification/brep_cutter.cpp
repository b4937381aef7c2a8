#include "platform/modification/brep_cutter.h"

#include "platform/modification/tetrahedral_crossings.h"

namespace ostra {
namespace {

// The first valid flip that removes one of the crossings: a 2-3 flip of a
// crossed facet or the removal of a crossed edge, then the removal of an
// edge of a crossed facet (which unblocks a facet whose 2-3 flip would
// invert a tetrahedron).
std::optional<detail::TetrahedraReplacement> flip_for(
    const detail::BlockFlips& flips,
    const std::vector<detail::TetrahedralCrossing>& crossings) {
    for (const auto& crossing : crossings) {
        auto plan = crossing.facet
                        ? flips.plan_flip23(*crossing.facet)
                        : flips.plan_edge_removal(crossing.edge[0], crossing.edge[1]);
        if (plan) return plan;
    }
    const auto& mesh = flips.mesh();
    for (const auto& crossing : crossings) {
        if (!crossing.facet) continue;
        const auto vertices = mesh.polyhedron_facet_vertices(*crossing.facet);
        for (std::size_t i = 0; i < 3; ++i) {
            if (auto plan = flips.plan_edge_removal(vertices[i], vertices[(i + 1) % 3])) {
                return plan;
            }
        }
    }
    return std::nullopt;
}

// For edges crossing a triangle: their removal, or failing that a 2-3 flip
// of a facet around one of them, which shrinks its ring.
std::optional<detail::TetrahedraReplacement> flip_for(
    const detail::BlockFlips& flips, const std::vector<std::array<index_t, 2>>& edges) {
    for (const auto& [u, v] : edges) {
        if (auto plan = flips.plan_edge_removal(u, v)) return plan;
    }
    for (const auto& [u, v] : edges) {
        const auto fan = flips.edge_fan(u, v);
        if (!fan) continue;
        for (const auto t : fan->tetrahedra) {
            for (local_index_t f = 0; f < 4; ++f) {
                const auto vertex = flips.mesh().polyhedron_vertex({t, f});
                if (vertex == u || vertex == v) continue;
                if (auto plan = flips.plan_flip23({t, f})) return plan;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

BRepCutter::BRepCutter(BRep& model, BRepBuilder& builder)
    : BRepGeometricModifier(model, builder) {}

SolidSwapPathInfo BRepCutter::swap_along_path(const Block3D& block, index_t p,
                                              index_t q) {
    for (index_t flip = 0; flip <= MAX_FLIPS; ++flip) {
        const detail::BlockFlips flips{model(), block};
        if (const auto edge = flips.facet_edge(p, q)) return {true, {*edge}};
        if (flip == MAX_FLIPS) break;
        const auto crossings = detail::segment_crossings(flips, p, q);
        if (!crossings || crossings->empty()) break;
        const auto plan = flip_for(flips, *crossings);
        if (!plan) break;
        replace_tetrahedra(block.id(), *plan);
    }
    return {};
}

SolidSwapPatchInfo BRepCutter::swap_along_patch(const Block3D& block, index_t v0,
                                                index_t v1, index_t v2,
                                                const OwnerTriangle<3>& triangle) {
    for (index_t flip = 0; flip <= MAX_FLIPS; ++flip) {
        const detail::BlockFlips flips{model(), block};
        if (const auto facet = flips.facet({v0, v1, v2})) return {true, {*facet}};
        if (flip == MAX_FLIPS) break;
        const auto edges = detail::triangle_crossing_edges(flips, {v0, v1, v2}, triangle);
        if (!edges || edges->empty()) break;
        const auto plan = flip_for(flips, *edges);
        if (!plan) break;
        replace_tetrahedra(block.id(), *plan);
    }
    return {};
}

}  // namespace ostra
