#pragma once

#include <array>
#include <cstddef>

#include "platform/core/basic/common.h"

namespace ostra {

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
