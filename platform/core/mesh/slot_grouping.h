#pragma once

#include <absl/types/span.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/mesh/vertex_keys.h"

namespace ostra {

// Groups the slots (polygon edges, polyhedron facets) 0 to nb_slots - 1 that
// have the same vertex set, in time linear in the number of slots: slots are
// bucketed by their smallest vertex, and each small bucket is sorted.
// sorted_vertices(slot) returns the slot's vertices in increasing order,
// padded with NO_ID, as a std::array<index_t, K>; on_group(span of slots) is
// called once per distinct vertex set, with its slots in increasing order.
// Both are called from several threads at once: on_group may write only to
// its own slots' data (and count with atomics).
template <std::size_t K, typename SortedVertices, typename OnGroup>
void group_slots_by_vertices(index_t nb_slots, index_t nb_vertices,
                             SortedVertices&& sorted_vertices, OnGroup&& on_group) {
    using Key = std::array<index_t, K>;
    std::vector<Key> keys(nb_slots);
    ostra::parallel_for(tbb::blocked_range<index_t>(0, nb_slots, 4096),
                        [&](const tbb::blocked_range<index_t>& range) {
                            for (auto slot = range.begin(); slot < range.end(); ++slot)
                                keys[slot] = sorted_vertices(slot);
                        });
    std::vector<index_t> bucket_starts(nb_vertices + 1, 0);
    for (index_t slot = 0; slot < nb_slots; ++slot) ++bucket_starts[keys[slot][0] + 1];
    for (index_t vertex = 0; vertex < nb_vertices; ++vertex) {
        bucket_starts[vertex + 1] += bucket_starts[vertex];
    }
    std::vector<index_t> bucketed(nb_slots);
    {
        auto next = bucket_starts;
        for (index_t slot = 0; slot < nb_slots; ++slot)
            bucketed[next[keys[slot][0]]++] = slot;
    }
    // A bucket holds its slots in increasing order; sorting by key keeps
    // them so within a group.
    const auto by_key = [&keys](index_t a, index_t b) {
        for (std::size_t k = 1; k < K; ++k) {
            if (keys[a][k] != keys[b][k]) return keys[a][k] < keys[b][k];
        }
        return a < b;
    };
    ostra::parallel_for(
        tbb::blocked_range<index_t>(0, nb_vertices, 1024),
        [&](const tbb::blocked_range<index_t>& range) {
            for (auto vertex = range.begin(); vertex < range.end(); ++vertex) {
                const auto begin = bucketed.begin() + bucket_starts[vertex];
                const auto end = bucketed.begin() + bucket_starts[vertex + 1];
                std::sort(begin, end, by_key);
                for (auto first = begin; first < end;) {
                    auto last = first + 1;
                    while (last < end && same_keys(keys[*last], keys[*first])) ++last;
                    on_group(absl::Span<const index_t>{
                        &*first, static_cast<std::size_t>(last - first)});
                    first = last;
                }
            }
        });
}

}  // namespace ostra
