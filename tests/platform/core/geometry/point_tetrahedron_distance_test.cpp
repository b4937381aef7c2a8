/*
 * Checks point-to-tetrahedron distance and closest point. Points inside or on the boundary give
 * zero and return themselves. Random outside points are compared with brute-force sampling of the
 * solid. A flat tetrahedron must behave like its facets. The sampling check bounds the result from
 * above by the best sample and from below by that sample less a slack for the lattice spacing.
 */
#include "platform/core/geometry/point_tetrahedron_distance.h"

#include <random>

#include <gtest/gtest.h>

namespace ostra {
namespace {

// The corner is at the origin, so three facets lie on the coordinate planes and the fourth lies on
// x + y + z = 1.
const OwnerTetrahedron unit{Point3D{{0., 0., 0.}}, Point3D{{1., 0., 0.}},
                            Point3D{{0., 1., 0.}}, Point3D{{0., 0., 1.}}};

TEST(PointTetrahedronDistance, InsideAndOnTheBoundaryIsZero) {
    // (0.5, 0.5, 0) lies on an edge and (0.2, 0.3, 0.5) on the slanted facet, since 0.2 + 0.3 +
    // 0.5 = 1.
    for (const auto& point : {Point3D{{0.1, 0.2, 0.3}}, Point3D{{0., 0., 0.}},
                              Point3D{{0.5, 0.5, 0.}}, Point3D{{0.2, 0.3, 0.5}}}) {
        const auto [distance, closest] = point_tetrahedron_distance(point, unit);
        EXPECT_EQ(distance, 0.);
        EXPECT_EQ(closest, point);
    }
}

TEST(PointTetrahedronDistance, OutsideReachesTheNearestFacet) {
    // The fixed seed makes the points reproducible, and the range [-1.5, 2) puts most of them
    // outside the unit solid.
    std::mt19937 random{5};
    std::uniform_real_distribution<double> coordinate{-1.5, 2.};
    for (int trial = 0; trial < 40; ++trial) {
        const Point3D point{{coordinate(random), coordinate(random), coordinate(random)}};
        const auto [distance, closest] = point_tetrahedron_distance(point, unit);
        // Samples on a lattice of the solid.
        double sampled = std::numeric_limits<double>::max();
        constexpr int steps = 40;
        for (int i = 0; i <= steps; ++i) {
            // Keeping i + j + k <= steps matches x + y + z <= 1, so every sample lies in the
            // solid.
            for (int j = 0; i + j <= steps; ++j) {
                for (int k = 0; i + j + k <= steps; ++k) {
                    const Point3D sample{
                        {double(i) / steps, double(j) / steps, double(k) / steps}};
                    sampled = std::min(sampled, point_point_distance(point, sample));
                }
            }
        }
        // No sample can be closer than the true minimum, and the 0.03 slack allows for the 1/40
        // lattice spacing.
        EXPECT_LE(distance, sampled + 1e-12);
        EXPECT_GE(distance, sampled - 0.03);
        // The returned closest point must realize the returned distance.
        EXPECT_NEAR(point_point_distance(point, closest), distance, 1e-12);
    }
}

TEST(PointTetrahedronDistance, FlatTetrahedronIsItsFacets) {
    // Four coplanar points forming a unit square in z = 0.
    const OwnerTetrahedron flat{Point3D{{0., 0., 0.}}, Point3D{{1., 0., 0.}},
                                Point3D{{1., 1., 0.}}, Point3D{{0., 1., 0.}}};
    // (0.9, 0.5) lies inside the square, so the nearest point is directly below and the distance
    // is the height, 2.
    const auto above = point_tetrahedron_distance(Point3D{{0.9, 0.5, 2.}}, flat);
    EXPECT_DOUBLE_EQ(above.distance, 2.);
    EXPECT_EQ(point_tetrahedron_distance(Point3D{{0.9, 0.5, 0.}}, flat).distance, 0.);
}

}  // namespace
}  // namespace ostra
