#pragma once

#include "platform/core/basic/common.h"

namespace ostra {

// The index meaning "none" for vertices, elements, rows and variables.
inline constexpr index_t NULL_INDEX = NO_ID;

}  // namespace ostra
