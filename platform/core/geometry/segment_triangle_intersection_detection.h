#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {

// True when the closed segment and the closed triangle share a point, decided
// exactly (touching counts; a zero-length segment is a point). Throws
// OpenOstraException when the triangle's vertices are collinear.
OPENOSTRA_API bool segment_triangle_intersection_detection(const OwnerSegment<3>& segment,
                                                           const OwnerTriangle<3>& triangle);

// True when the two closed segments share a point, decided exactly.
OPENOSTRA_API bool segment_segment_intersection_detection(const OwnerSegment<2>& segment0,
                                                          const OwnerSegment<2>& segment1);

// The projection of the plane of a triangle on a coordinate plane that keeps
// the triangle's (hence any coplanar figure's) orientations, up to one common
// flip: exact orientation tests on coplanar points in space reduce to tests in
// the plane.
class OPENOSTRA_API PlaneProjection {
public:
    // Throws OpenOstraException when the triangle's vertices are collinear.
    explicit PlaneProjection(const OwnerTriangle<3>& triangle);

    Point<2> operator()(const Point<3>& point) const {
        return Point<2>{{point[first_], point[second_]}};
    }

private:
    local_index_t first_{0};
    local_index_t second_{1};
};

}  // namespace ostra
