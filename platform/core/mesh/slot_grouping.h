#pragma once

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/core/basic/common.h"

namespace ostra {

// Groups the slots (polygon edges, polyhedron facets) 0 to nb_slots - 1 that
// have the same vertex set, in time linear in the number of slots: slots are
// bucketed by their smallest vertex, and each small bucket is sorted.
// sorted_vertices(slot) returns the slot's vertices in increasing order,
// padded with NO_ID, as a std::array<index_t, K>; on_group(span of slots) is
// called once per distinct vertex set, with its slots in increasing order.
template <std::size_t K, typename SortedVertices, typename OnGroup>
void group_slots_by_vertices(index_t nb_slots, index_t nb_vertices,
                             SortedVertices&& sorted_vertices, OnGroup&& on_group) {
    std::vector<index_t> bucket_starts(nb_vertices + 1, 0);
    for (index_t slot = 0; slot < nb_slots; ++slot) ++bucket_starts[sorted_vertices(slot)[0] + 1];
    for (index_t vertex = 0; vertex < nb_vertices; ++vertex) {
        bucket_starts[vertex + 1] += bucket_starts[vertex];
    }
    std::vector<index_t> bucketed(nb_slots);
    {
        auto next = bucket_starts;
        for (index_t slot = 0; slot < nb_slots; ++slot) {
            bucketed[next[sorted_vertices(slot)[0]]++] = slot;
        }
    }
    std::vector<std::pair<std::array<index_t, K>, index_t>> bucket;
    absl::InlinedVector<index_t, 4> group;
    for (index_t vertex = 0; vertex < nb_vertices; ++vertex) {
        bucket.clear();
        for (auto position = bucket_starts[vertex]; position < bucket_starts[vertex + 1]; ++position) {
            bucket.emplace_back(sorted_vertices(bucketed[position]), bucketed[position]);
        }
        std::sort(bucket.begin(), bucket.end());
        for (std::size_t first = 0; first < bucket.size();) {
            auto last = first + 1;
            while (last < bucket.size() && bucket[last].first == bucket[first].first) ++last;
            group.clear();
            for (auto member = first; member < last; ++member) group.push_back(bucket[member].second);
            on_group(absl::Span<const index_t>{group});
            first = last;
        }
    }
}

}  // namespace ostra
