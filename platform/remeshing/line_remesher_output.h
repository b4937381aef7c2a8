#pragma once

#include <vector>

#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/geometry/point.h"

namespace ostra {

// Points to insert in a line, per edge of its current mesh, each edge's
// points ordered from the stretch's start; edges in stretch order.
template <index_t D>
using LineRemesherOutput = LinkedHashMap<index_t, std::vector<Point<D>>>;

}  // namespace ostra
