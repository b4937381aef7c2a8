/*
 * Finds the closest point of a segment by projecting onto its line and clamping the parameter to
 * [0, 1]. The distance is then measured to that point.
 */
#include "platform/core/geometry/point_segment_distance.h"

#include <algorithm>

namespace ostra {

template <index_t D>
Point<D> point_segment_projection(const Point<D>& point, const OwnerSegment<D>& segment) {
    const auto direction = segment.direction();
    const double length2 = direction.length2();
    // A degenerate segment would divide by zero here, so its start point stands for the whole
    // segment.
    if (length2 == 0.) return segment.vertex(0);
    // For the segment (0,0)-(2,0) and the point (1,3), along = 2 / 4 = 0.5, which gives (1,0).
    const double along = Vector<D>{segment.vertex(0), point}.dot(direction) / length2;
    if (along <= 0.) return segment.vertex(0);
    if (along >= 1.) return segment.vertex(1);
    return segment.vertex(0) + direction * along;
}

template <index_t D>
PointDistance<D> point_segment_distance(const Point<D>& point,
                                        const OwnerSegment<D>& segment) {
    const auto closest = point_segment_projection(point, segment);
    return {point_point_distance(point, closest), closest};
}

template PointDistance<2> point_segment_distance(const Point<2>&, const OwnerSegment<2>&);
template PointDistance<3> point_segment_distance(const Point<3>&, const OwnerSegment<3>&);
template Point<2> point_segment_projection(const Point<2>&, const OwnerSegment<2>&);
template Point<3> point_segment_projection(const Point<3>&, const OwnerSegment<3>&);

}  // namespace ostra
