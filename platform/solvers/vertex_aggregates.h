#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/basic/common.h"

namespace ostra::detail {

// A partition of a graph's vertices into small connected groups, the coarse
// vertices of an aggregation multigrid.
struct VertexAggregates {
    // Per vertex, its aggregate, and the vertex through which it joined it:
    // a root (or an isolated vertex) is its own parent, a neighbour of the
    // root has the root as parent, a leftover has the neighbour it was added
    // through, whose parent is a root. Trees of depth two at most.
    std::vector<index_t> aggregate;
    std::vector<index_t> parent;
    // The members of each aggregate, in increasing order.
    std::vector<std::size_t> member_offsets{0};
    std::vector<index_t> members;

    index_t nb_aggregates() const {
        return static_cast<index_t>(member_offsets.size() - 1);
    }
};

// Each vertex whose neighbours are all free takes them (in index order);
// leftovers join the aggregate of their most strongly coupled neighbour,
// isolated ones stay alone. The graph is given by adjacency lists
// (neighbours[k] for k from offsets[v] to offsets[v + 1]) with one
// coupling strength per entry.
VertexAggregates aggregate_vertices(const std::vector<std::size_t>& offsets,
                                    const std::vector<index_t>& neighbours,
                                    const std::vector<double>& strengths);

}  // namespace ostra::detail
