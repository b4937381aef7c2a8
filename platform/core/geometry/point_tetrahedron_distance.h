#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/point_distance.h"

namespace ostra {

// Distance from `point` to the solid tetrahedron and its closest point: 0 and
// the point itself when the point lies inside or on the boundary (decided
// exactly), otherwise the distance to the nearest facet and the point reached
// there. A flat tetrahedron is handled as the union of its facets.
OPENOSTRA_API PointDistance<3> point_tetrahedron_distance(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron);

}  // namespace ostra
