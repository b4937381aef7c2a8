#pragma once

#include <cstdint>
#include <limits>

namespace ostra {

// Index of a vertex, an element, a row or a variable.
using index_t = unsigned int;
// Index of a vertex, edge or facet inside one element.
using local_index_t = std::uint8_t;

// The index meaning "none".
inline constexpr index_t NO_ID = std::numeric_limits<index_t>::max();
inline constexpr local_index_t NO_LID = std::numeric_limits<local_index_t>::max();

// Below this magnitude a value is treated as zero when dividing by it.
inline constexpr double GLOBAL_EPSILON = 1e-30;

}  // namespace ostra
