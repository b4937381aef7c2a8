/*
 * Checks that projecting onto a segment clamps to the nearer end when the foot of the
 * perpendicular falls outside, and that a zero-length segment acts as a point.
 */
#include "platform/core/geometry/point_segment_distance.h"

#include <gtest/gtest.h>

namespace ostra {
namespace {

TEST(PointSegmentDistance, ClampsToTheEnds) {
    const OwnerSegment<2> segment{Point2D{{0., 0.}}, Point2D{{4., 0.}}};
    EXPECT_EQ(point_segment_projection(Point2D{{1., 3.}}, segment), Point2D({1., 0.}));
    EXPECT_EQ(point_segment_projection(Point2D{{-2., 3.}}, segment), Point2D({0., 0.}));
    // (7, 4) clamps to the end (4, 0), which gives sqrt(9 + 16) = 5.
    const auto beyond = point_segment_distance(Point2D{{7., 4.}}, segment);
    EXPECT_EQ(beyond.closest_point, Point2D({4., 0.}));
    EXPECT_DOUBLE_EQ(beyond.distance, 5.);
    const OwnerSegment<2> point_like{Point2D{{1., 1.}}, Point2D{{1., 1.}}};
    // The offset from (1, 1) is (3, 4), so the distance is 5.
    EXPECT_DOUBLE_EQ(point_segment_distance(Point2D{{4., 5.}}, point_like).distance, 5.);
}

}  // namespace
}  // namespace ostra
