/*
 * Tests CoordinateSystem3D. Mapping local coordinates to global ones and back through skewed axes
 * of unequal length must return the start to within 1e-12, the origin must map to zero local
 * coordinates, and dependent axes must make the constructor throw.
 */
#include "platform/core/geometry/coordinate_system.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

TEST(CoordinateSystem, RoundTripThroughSkewedAxes) {
    const Frame3D axes{{Vector3D{{2., 0., 0.}}, Vector3D{{1., 1., 0.}}, Vector3D{{0., 1., 3.}}}};
    const CoordinateSystem3D system{Point3D{{1., -1., 2.}}, axes};
    const Point3D local{{0.5, -2., 0.25}};
    const auto global = system.global_coordinates(local);
    const auto back = system.coordinates(global);
    for (local_index_t k = 0; k < 3; ++k) EXPECT_NEAR(back[k], local[k], 1e-12);
    EXPECT_EQ(system.coordinates(system.origin()), Point3D{});
}

TEST(CoordinateSystem, DependentAxesThrow) {
    // The second axis is twice the first, so the three axes span only a plane.
    const Frame3D flat{{Vector3D{{1., 0., 0.}}, Vector3D{{2., 0., 0.}}, Vector3D{{0., 0., 1.}}}};
    EXPECT_THROW((CoordinateSystem3D{Point3D{}, flat}), OpenOstraException);
}

}  // namespace ostra
