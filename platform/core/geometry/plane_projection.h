#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {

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
