#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "platform/core/basic/common.h"

namespace ostra {

// The tuple's vertices in increasing order (NO_ID padding last): the key
// that finds an edge or facet whatever the order of its vertices. Small
// tuples go through compare-exchanges, which beat std::sort on millions.
template <std::size_t K>
std::array<index_t, K> sorted_key(std::array<index_t, K> vertices) {
    const auto order = [&vertices](std::size_t first, std::size_t second) {
        if (vertices[second] < vertices[first])
            std::swap(vertices[first], vertices[second]);
    };
    if constexpr (K == 2) {
        order(0, 1);
    } else if constexpr (K == 4) {
        // The five compare-exchanges that sort any four values.
        order(0, 1);
        order(2, 3);
        order(0, 2);
        order(1, 3);
        order(1, 2);
    } else {
        std::sort(vertices.begin(), vertices.end());
    }
    return vertices;
}

// Whether two vertex keys (sorted vertex tuples) are the same, compared one
// value at a time: std::array's operator== calls memcmp, which the hash
// tables and groupings of millions of keys pay for.
template <std::size_t K>
bool same_keys(const std::array<index_t, K>& a, const std::array<index_t, K>& b) {
    for (std::size_t k = 0; k < K; ++k) {
        if (a[k] != b[k]) return false;
    }
    return true;
}

}  // namespace ostra
