#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/geometry/sign.h"

namespace ostra {

// Orientation predicates whose sign is exact for any finite inputs whose
// products neither overflow nor underflow: a floating-point evaluation with a
// proven error bound answers when it can, an exact expansion evaluation
// otherwise.

// Sign of the signed area of the triangle (a, b, c), that is of
// (b - a) x (c - a): positive when a, b, c turn counterclockwise, zero when
// they are collinear.
OPENOSTRA_API Sign orient2d(const Point<2>& a, const Point<2>& b, const Point<2>& c);

// Sign of the signed volume of the tetrahedron (a, b, c, d), that is of
// ((b - a) x (c - a)) . (d - a): positive when d lies on the side toward
// which the right-hand normal of (a, b, c) points, zero when the four points
// are coplanar.
OPENOSTRA_API Sign orient3d(const Point<3>& a, const Point<3>& b, const Point<3>& c,
                            const Point<3>& d);

// True when the three points lie on one line (coincident points included),
// decided exactly.
OPENOSTRA_API bool are_collinear(const Point<2>& a, const Point<2>& b, const Point<2>& c);
OPENOSTRA_API bool are_collinear(const Point<3>& a, const Point<3>& b, const Point<3>& c);

}  // namespace ostra
