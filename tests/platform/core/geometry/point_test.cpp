/*
 * Checks that dividing a point by a value near zero throws with a fixed message while other
 * divisors divide each coordinate, and covers vector cross product, length and the failure to
 * normalize a zero vector.
 */
#include "platform/core/geometry/point.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/vector.h"

namespace ostra {

TEST(Point, DivisionByNearZeroThrowsGeometryError) {
    const Point3D point{{1., 2., 3.}};
    EXPECT_EQ(point / 2., Point3D({0.5, 1., 1.5}));
    // These rejected divisors, set against 1.1e-30 which is accepted below, put the cut-off on the
    // magnitude at 1e-30 inclusive, for either sign.
    for (const double divisor : {0., 1e-30, -1e-31}) {
        try {
            (void)(point / divisor);
            // Reached only when the division returned instead of throwing.
            FAIL() << "no error for divisor " << divisor;
        } catch (const OpenOstraException& error) {
            EXPECT_STREQ(error.what(),
                         "[Point::operator/] Cannot divide Point by something close to zero");
        }
    }
    EXPECT_NO_THROW((void)(point / 1.1e-30));
}

TEST(Vector, CrossAndLength) {
    const Vector3D x{{1., 0., 0.}}, y{{0., 1., 0.}};
    EXPECT_EQ(x.cross(y), Vector3D({0., 0., 1.}));
    // 3x + 4y has length sqrt(9 + 16) = 5.
    EXPECT_DOUBLE_EQ((x * 3. + y * 4.).length(), 5.);
    EXPECT_THROW((void)Vector3D{}.normalize(), OpenOstraException);
}

}  // namespace ostra
