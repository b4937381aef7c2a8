#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_distance.h"

namespace ostra {

// Distance from `point` to the closed triangle (its interior included) and the
// closest point of the triangle (D = 2 or 3). A flat triangle (collinear or
// coincident vertices) is handled as the union of its edges.
template <index_t D>
OPENOSTRA_API PointDistance<D> point_triangle_distance(const Point<D>& point,
                                                       const OwnerTriangle<D>& triangle);

// The closest point of the closed triangle to `point`.
template <index_t D>
OPENOSTRA_API Point<D> point_triangle_projection(const Point<D>& point,
                                                 const OwnerTriangle<D>& triangle);

}  // namespace ostra
