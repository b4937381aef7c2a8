#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {

// True when the closed segment and the closed triangle share a point, decided
// exactly (touching counts; a zero-length segment is a point). Throws
// OpenOstraException when the triangle's vertices are collinear.
OPENOSTRA_API bool segment_triangle_intersection_detection(
    const OwnerSegment<3>& segment, const OwnerTriangle<3>& triangle);

// True when the two closed segments share a point, decided exactly.
OPENOSTRA_API bool segment_segment_intersection_detection(
    const OwnerSegment<2>& segment0, const OwnerSegment<2>& segment1);
}  // namespace ostra
