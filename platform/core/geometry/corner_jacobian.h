#pragma once

#include "platform/core/geometry/vector.h"

namespace ostra {

// The determinant of the unit vectors from `corner` to `a`, `b` and `c`: 1 at
// a right-angled corner whose edges turn positively, 0 when the corner is
// flat or an edge has no length, negative when it is inverted. The scaled
// Jacobian of a cell is the smallest over its corners.
inline double scaled_corner_jacobian(const Point<3>& corner, const Point<3>& a,
                                     const Point<3>& b, const Point<3>& c) {
    const Vector3D to_a{corner, a};
    const Vector3D to_b{corner, b};
    const Vector3D to_c{corner, c};
    const double lengths = to_a.length() * to_b.length() * to_c.length();
    return lengths > 0 ? to_a.cross(to_b).dot(to_c) / lengths : 0.;
}

}  // namespace ostra
