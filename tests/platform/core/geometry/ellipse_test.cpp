/*
 * Tests Ellipse3D on an ellipsoid with axes of lengths 2, 0.5 and 1.5, turned by 0.5 radians about
 * z. Points sampled on its surface must fall inside contains when pulled toward the center and
 * outside when pushed away. They must also stay within bounding_box and reach each side of that
 * box to within 1e-3, and dependent axes must throw.
 */
#include "platform/core/geometry/ellipse.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

TEST(Ellipse, TurnedEllipsoidBoxAndContainment) {
    const double c = std::cos(0.5), s = std::sin(0.5);
    const Frame3D axes{{Vector3D{{2. * c, 2. * s, 0.}}, Vector3D{{-0.5 * s, 0.5 * c, 0.}},
                        Vector3D{{0., 0., 1.5}}}};
    const Point3D center{{1., -1., 2.}};
    const Ellipse3D ellipse{center, axes};
    const auto box = ellipse.bounding_box();
    // Points of the surface stay in the box and some reach each side of it.
    Point3D reached_min = center, reached_max = center;
    // A 200 by 101 grid of angles covers the surface. Phi runs from 0 to pi inclusive, so both
    // ends of the third axis are sampled.
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j <= 100; ++j) {
            const double theta = 2 * M_PI * i / 200, phi = M_PI * j / 100;
            auto surface = center +
                           axes.direction(0) * (std::cos(theta) * std::sin(phi)) +
                           axes.direction(1) * (std::sin(theta) * std::sin(phi)) +
                           axes.direction(2) * std::cos(phi);
            // Scaling the offset from the center by 0.999 and by 1.001 tests each side of the
            // surface without depending on the exact boundary value.
            EXPECT_TRUE(ellipse.contains(center + (Vector3D{center, surface} * 0.999)));
            EXPECT_FALSE(ellipse.contains(center + (Vector3D{center, surface} * 1.001)));
            for (local_index_t k = 0; k < 3; ++k) {
                ASSERT_GE(surface[k], box.min()[k] - 1e-12);
                ASSERT_LE(surface[k], box.max()[k] + 1e-12);
                reached_min[k] = std::min(reached_min[k], surface[k]);
                reached_max[k] = std::max(reached_max[k], surface[k]);
            }
        }
    }
    for (local_index_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(reached_min[k], box.min()[k], 1e-3);
        EXPECT_NEAR(reached_max[k], box.max()[k], 1e-3);
    }
}

TEST(Ellipse, DependentAxesThrow) {
    const Frame3D flat{
        {Vector3D{{1., 0., 0.}}, Vector3D{{2., 0., 0.}}, Vector3D{{0., 0., 1.}}}};
    EXPECT_THROW((Ellipse3D{Point3D{}, flat}), OpenOstraException);
}

}  // namespace
}  // namespace ostra
