#pragma once

#include <algorithm>
#include <array>

#include "platform/core/basic/common.h"

namespace ostra::internal {

// Three vertex indices whose cyclic order (hence orientation) matters.
using OrientedTriangle = std::array<index_t, 3>;

// The cyclic rotation of the first three entries of `triangle` that brings
// the smallest first: two triangles are the same oriented triangle exactly
// when their rotations are equal (a rotation, not a sort).
template <typename Triangle>
OrientedTriangle smallest_first(const Triangle& triangle) {
    const OrientedTriangle vertices{triangle[0], triangle[1], triangle[2]};
    const auto smallest =
        std::min_element(vertices.begin(), vertices.end()) - vertices.begin();
    return {vertices[smallest], vertices[(smallest + 1) % 3],
            vertices[(smallest + 2) % 3]};
}

template <typename A, typename B>
bool same_oriented_triangle(const A& a, const B& b) {
    return smallest_first(a) == smallest_first(b);
}

}  // namespace ostra::internal
