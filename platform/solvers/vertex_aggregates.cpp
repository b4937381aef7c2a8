/*
 * Builds aggregates in two passes over the vertices in index order. The first makes a root of each
 * unassigned vertex whose neighbours are all unassigned and gives it all of them. The second
 * attaches each leftover to the first-pass aggregate of its strongest neighbour, or makes it a
 * singleton. The members are then bucketed by aggregate with a counting sort.
 */
#include "platform/solvers/vertex_aggregates.h"

#include <numeric>

namespace ostra::detail {

VertexAggregates aggregate_vertices(const std::vector<std::size_t>& offsets,
                                    const std::vector<index_t>& neighbours,
                                    const std::vector<double>& strengths) {
    const auto n = static_cast<index_t>(offsets.size() - 1);
    VertexAggregates result;
    auto& aggregate = result.aggregate;
    auto& parent = result.parent;
    aggregate.assign(n, NO_ID);
    parent.assign(n, NO_ID);
    index_t nb_aggregates = 0;
    for (index_t v = 0; v < n; ++v) {
        if (aggregate[v] != NO_ID) continue;
        // A single taken neighbour rules v out as a root, so first-pass aggregates never overlap.
        bool free = true;
        for (auto k = offsets[v]; k < offsets[v + 1] && free; ++k) {
            free = aggregate[neighbours[k]] == NO_ID;
        }
        if (!free) continue;
        aggregate[v] = nb_aggregates;
        parent[v] = v;
        for (auto k = offsets[v]; k < offsets[v + 1]; ++k) {
            aggregate[neighbours[k]] = nb_aggregates;
            parent[neighbours[k]] = v;
        }
        ++nb_aggregates;
    }
    // Comparing against this copy stops a leftover from joining through another leftover, which
    // would make a tree deeper than two.
    const auto first_pass = aggregate;
    for (index_t v = 0; v < n; ++v) {
        if (aggregate[v] != NO_ID) continue;
        double strongest = 0;
        for (auto k = offsets[v]; k < offsets[v + 1]; ++k) {
            const auto neighbour = neighbours[k];
            // Only positive strengths count and the first strongest neighbour wins ties; with
            // none, v becomes a singleton below.
            if (first_pass[neighbour] != NO_ID && strengths[k] > strongest) {
                strongest = strengths[k];
                aggregate[v] = first_pass[neighbour];
                parent[v] = neighbour;
            }
        }
        if (aggregate[v] == NO_ID) {
            aggregate[v] = nb_aggregates++;
            parent[v] = v;
        }
    }
    result.member_offsets.assign(std::size_t{nb_aggregates} + 1, 0);
    for (const auto a : aggregate) ++result.member_offsets[a + 1];
    std::partial_sum(result.member_offsets.begin(), result.member_offsets.end(),
                     result.member_offsets.begin());
    result.members.resize(n);
    std::vector<std::size_t> next(result.member_offsets.begin(),
                                  result.member_offsets.end() - 1);
    // Scanning v upward fills each aggregate's members in increasing order.
    for (index_t v = 0; v < n; ++v) result.members[next[aggregate[v]]++] = v;
    return result;
}

}  // namespace ostra::detail
