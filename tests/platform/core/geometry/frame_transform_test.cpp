#include "platform/core/geometry/frame_transform.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

// Rotation of `vector` by `angle` about the unit `axis` (Rodrigues).
Vector3D rotate(const Vector3D& vector, const Vector3D& axis, double angle) {
    return vector * std::cos(angle) + axis.cross(vector) * std::sin(angle) +
           axis * (axis.dot(vector) * (1 - std::cos(angle)));
}

Frame3D rotate(const Frame3D& frame, const Vector3D& axis, double angle) {
    Frame3D result;
    for (local_index_t k = 0; k < 3; ++k)
        result.set_direction(k, rotate(frame.direction(k), axis, angle));
    return result;
}

TEST(FrameTransform, ReexpressesAlongTheAxesOfFrom) {
    // `to` is the identity turned a quarter about z: its axes are y, -x, z.
    const Frame3D to{
        {Vector3D{{0., 1., 0.}}, Vector3D{{-1., 0., 0.}}, Vector3D{{0., 0., 1.}}}};
    const FrameTransform3D transform{Frame3D{}, to};
    EXPECT_EQ(transform.direction(0), 1);
    EXPECT_EQ(transform.direction(1), 0);
    EXPECT_EQ(transform.direction(2), 2);
    EXPECT_EQ(transform.orientation(1), -1);
    EXPECT_EQ(transform.orientation(0), 1);
    // Components (a, b, c) along `to` are the global vector a*y - b*x + c*z.
    EXPECT_EQ(transform.apply(Point3D{{2., 3., 5.}}), Point3D({-3., 2., 5.}));
    EXPECT_EQ(transform.apply(Vector3D{{2., 3., 5.}}), Vector3D({-3., 2., 5.}));
    EXPECT_EQ(transform.apply(to), Frame3D{});
}

// For every signed permutation of the axes of a randomly turned frame f, turned
// again by a small angle: FrameTransform(f, g).apply(g) is g reordered and
// flipped to match f.
TEST(FrameTransform, MatchesPermutedFlippedAndTurnedFrames) {
    std::mt19937 random{7};
    std::uniform_real_distribution<double> coordinate{-1., 1.};
    const auto random_axis = [&] {
        return Vector3D{{coordinate(random), coordinate(random), coordinate(random) + 2.}}
            .normalize();
    };
    for (int trial = 0; trial < 4; ++trial) {
        const Frame3D f =
            rotate(Frame3D{}.rescale(1.5), random_axis(), 3. * coordinate(random));
        std::array<local_index_t, 3> permutation{0, 1, 2};
        do {
            for (int signs = 0; signs < 8; ++signs) {
                Frame3D g;
                for (local_index_t k = 0; k < 3; ++k) {
                    const double flip = (signs >> k) & 1 ? -1. : 1.;
                    g.set_direction(permutation[k], f.direction(k) * (flip * (0.5 + k)));
                }
                g = rotate(g, random_axis(), 0.3);
                const FrameTransform3D transform{f, g};
                const auto matched = transform.apply(g);
                for (local_index_t k = 0; k < 3; ++k) {
                    EXPECT_EQ(transform.direction(k), permutation[k]);
                    EXPECT_GT(
                        matched.direction(k).normalize().dot(f.direction(k).normalize()),
                        0.9);
                }
            }
        } while (std::next_permutation(permutation.begin(), permutation.end()));
    }
}

TEST(FrameTransform, TiesGoToTheSmallerAxes) {
    // Axis x of `from` is equally parallel to axes 0 and 1 of `to`.
    const Frame3D to{
        {Vector3D{{1., 1., 0.}}, Vector3D{{-1., 1., 0.}}, Vector3D{{0., 0., 1.}}}};
    const FrameTransform3D transform{Frame3D{}, to};
    EXPECT_EQ(transform.direction(0), 0);
    EXPECT_EQ(transform.direction(1), 1);
    EXPECT_EQ(transform.orientation(0), 1);
    EXPECT_EQ(transform.orientation(1), 1);
}

TEST(FrameTransform, ZeroAxisThrowsTheDivisionError) {
    Frame3D degenerate;
    degenerate.set_direction(1, Vector3D{});
    EXPECT_THROW((FrameTransform3D{Frame3D{}, degenerate}), OpenOstraException);
}

}  // namespace
}  // namespace ostra
