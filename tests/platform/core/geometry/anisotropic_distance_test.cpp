#include "platform/core/geometry/anisotropic_distance.h"

#include <gtest/gtest.h>

namespace ostra {
namespace {

// Axes of lengths 2 along x and 0.5 along y: a unit of distance is 2 along x
// and 0.5 along y.
const CoordinateSystem3D stretched{
    Point3D{{1., 1., 1.}},
    Frame3D{{Vector3D{{2., 0., 0.}}, Vector3D{{0., 0.5, 0.}}, Vector3D{{0., 0., 1.}}}}};

TEST(AnisotropicDistance, MeasuresInTheSystemsUnits) {
    const OwnerSegment3D segment{Point3D{{0., 0., 0.}}, Point3D{{0., 0., 4.}}};
    const AnisotropicDistanceToEdge to_edge{stretched};
    EXPECT_DOUBLE_EQ(to_edge(Point3D{{4., 0., 2.}}, segment), 2.);
    EXPECT_DOUBLE_EQ(to_edge(Point3D{{0., 1., 2.}}, segment), 2.);
    EXPECT_DOUBLE_EQ(to_edge(Point3D{{0., 0., 7.}}, segment), 3.);

    const OwnerTriangle3D triangle{Point3D{{0., 0., 0.}}, Point3D{{0., 0., 4.}},
                                   Point3D{{0., 4., 0.}}};
    const AnisotropicDistanceToTriangle to_triangle{stretched};
    EXPECT_DOUBLE_EQ(to_triangle(Point3D{{3., 1., 1.}}, triangle), 1.5);
    // Beyond the vertex (0, 0, 4): 1 along y is 2 units, 6 along z is 6 units.
    EXPECT_DOUBLE_EQ(to_triangle(Point3D{{0., -1., 10.}}, triangle), std::sqrt(36. + 4.));
    // Beyond the vertex (0, 0, 0): 1 along x is half a unit, 0.5 along y is one.
    EXPECT_DOUBLE_EQ(to_triangle(Point3D{{-1., -0.5, 0.}}, triangle),
                     std::sqrt(0.25 + 1.));
}

TEST(AnisotropicDistance, GlobalSystemIsEuclidean) {
    const CoordinateSystem3D global;
    const OwnerTriangle3D triangle{Point3D{{0., 0., 0.}}, Point3D{{1., 0., 0.}},
                                   Point3D{{0., 1., 0.}}};
    const Point3D point{{0.3, 0.2, -2.}};
    EXPECT_DOUBLE_EQ(AnisotropicDistanceToTriangle{global}(point, triangle),
                     point_triangle_distance(point, triangle).distance);
}

}  // namespace
}  // namespace ostra
