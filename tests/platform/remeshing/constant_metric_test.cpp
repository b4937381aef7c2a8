/*
 * Checks ConstantMetric built from one length and from a frame of axes. It covers lengths along
 * directions, per-axis grid lengths, and the coordinate system that measures distances in target
 * lengths. It also checks that invalid lengths and frames are rejected.
 */
#include "platform/remeshing/constant_metric.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

TEST(ConstantMetric, IsotropicLengthEverywhere) {
    const ConstantMetric<3> metric{2.};
    const Vector3D diagonal = Vector3D{{1., 1., 1.}}.normalize();
    EXPECT_DOUBLE_EQ(metric.length(Point3D{{5., -1., 3.}}, diagonal), 2.);
    EXPECT_EQ(metric.grid_lengths(), (std::array<double, 3>{2., 2., 2.}));
    const auto system = metric.coordinate_system(Point3D{});
    const auto a = system.coordinates(Point3D{{1., 1., 0.}});
    // (1, 1, 0) and (1, 5, 0) are 4 apart, which is 2 in the metric's coordinates at target length
    // 2.
    const auto b = system.coordinates(Point3D{{1., 5., 0.}});
    EXPECT_DOUBLE_EQ(Vector3D(a, b).length(), 2.);
}

TEST(ConstantMetric, AnisotropicAxes) {
    const double s = std::sqrt(0.5);
    // 1 along (1, 1, 0), 4 along (-1, 1, 0), 2 along z.
    const Frame3D axes{
        {Vector3D{{s, s, 0.}}, Vector3D{{-4. * s, 4. * s, 0.}}, Vector3D{{0., 0., 2.}}}};
    const ConstantMetric<3> metric{axes};
    EXPECT_NEAR(metric.length(Point3D{}, Vector3D{{s, s, 0.}}), 1., 1e-12);
    EXPECT_NEAR(metric.length(Point3D{}, Vector3D{{-s, s, 0.}}), 4., 1e-12);
    EXPECT_NEAR(metric.length(Point3D{}, Vector3D{{0., 0., 1.}}), 2., 1e-12);
    // Along x: 1 / sqrt(0.5 / 1 + 0.5 / 16).
    EXPECT_NEAR(metric.grid_lengths()[0], 1. / std::sqrt(0.5 + 0.5 / 16.), 1e-12);
    const auto system = metric.coordinate_system(Point3D{});
    // This point is one second-axis vector: 4 long along an axis whose target length is 4, so it
    // lies 1 from the origin in the metric's coordinates.
    const Point3D along{{-4. * s, 4. * s, 0.}};
    EXPECT_NEAR(
        Vector3D(system.coordinates(Point3D{}), system.coordinates(along)).length(), 1.,
        1e-12);
}

TEST(ConstantMetric, InvalidLengthsThrow) {
    // Zero, negative, NaN and infinite lengths must each throw.
    for (const double length : {0., -1., std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(ConstantMetric<3>{length}, OpenOstraException) << length;
    }
    // The first two axes are not orthogonal, and construction from this frame must throw.
    const Frame3D skewed{
        {Vector3D{{1., 0., 0.}}, Vector3D{{1., 1., 0.}}, Vector3D{{0., 0., 1.}}}};
    EXPECT_THROW(ConstantMetric<3>{skewed}, OpenOstraException);
}

}  // namespace
}  // namespace ostra
