/*
 * Stores a tetrahedral solid's edges as a compressed adjacency: degree counts, a prefix sum into
 * slice offsets, then a fill of each vertex's slice. Sorting each slice lets joining find an edge
 * by binary search instead of through the solid's own lookup.
 */
#include "frame_field/vertex_edges.h"

#include <algorithm>
#include <optional>

namespace ostra::detail {

VertexEdges::VertexEdges(const TetrahedralSolid<3>& solid)
    : offsets_(solid.nb_vertices() + 1, 0) {
    const auto& edges = solid.edges();
    for (index_t e = 0; e < edges.nb_edges(); ++e) {
        const auto [a, b] = edges.edge_vertices(e);
        // Each count goes one slot ahead, so the prefix sum below leaves offsets_[v] at the start
        // of v's slice and offsets_.back() at twice the edge count; edges 0-1 and 0-2 give counts
        // 0,2,1,1 and offsets 0,2,3,4.
        ++offsets_[a + 1];
        ++offsets_[b + 1];
    }
    for (index_t v = 0; v < solid.nb_vertices(); ++v) offsets_[v + 1] += offsets_[v];
    neighbours_.resize(offsets_.back());
    // A cursor copy per vertex, so the fill below leaves offsets_ unchanged.
    auto next = offsets_;
    for (index_t e = 0; e < edges.nb_edges(); ++e) {
        const auto [a, b] = edges.edge_vertices(e);
        // The edge's first vertex sees it as forward and the second as backward, which gives
        // Joining::forward for either lookup order.
        neighbours_[next[a]++] = {b, {e, true}};
        neighbours_[next[b]++] = {a, {e, false}};
    }
    for (index_t v = 0; v < solid.nb_vertices(); ++v) {
        std::sort(
            neighbours_.begin() + offsets_[v], neighbours_.begin() + offsets_[v + 1],
            [](const Neighbour& x, const Neighbour& y) { return x.vertex < y.vertex; });
    }
}

VertexEdges::Joining VertexEdges::joining(index_t from, index_t to) const {
    const auto first = neighbours_.begin() + offsets_[from];
    const auto last = neighbours_.begin() + offsets_[from + 1];
    // The search is confined to the slice of `from`, whose entries the constructor sorted by
    // neighbour.
    const auto found = std::lower_bound(
        first, last, to,
        [](const Neighbour& x, index_t vertex) { return x.vertex < vertex; });
    if (found == last || found->vertex != to) throw std::bad_optional_access{};
    return found->joining;
}

}  // namespace ostra::detail
