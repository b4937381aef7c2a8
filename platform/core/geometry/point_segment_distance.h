#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/point_distance.h"

namespace ostra {

// Distance from `point` to the closed segment and the closest point of the
// segment (D = 2 or 3). A segment of zero length is its start point.
template <index_t D>
OPENOSTRA_API PointDistance<D> point_segment_distance(const Point<D>& point,
                                                      const OwnerSegment<D>& segment);

// The closest point of the closed segment to `point`.
template <index_t D>
OPENOSTRA_API Point<D> point_segment_projection(const Point<D>& point,
                                                const OwnerSegment<D>& segment);

}  // namespace ostra
