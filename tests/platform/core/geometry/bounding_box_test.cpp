#include "platform/core/geometry/bounding_box.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/owner_triangle.h"

namespace ostra {
namespace {

TEST(BoundingBox, IntersectsTriangle) {
    const BoundingBox3D box{Point3D{{0., 0., 0.}}, Point3D{{1., 1., 1.}}};
    struct Case {
        const char* name;
        OwnerTriangle3D triangle;
        bool expected;
    };
    const Case cases[] = {
        {"inside",
         {Point3D{{0.2, 0.2, 0.2}}, Point3D{{0.8, 0.2, 0.2}}, Point3D{{0.2, 0.8, 0.5}}},
         true},
        {"slices through, no vertex inside",
         {Point3D{{-5., -5., 0.5}}, Point3D{{5., -5., 0.5}}, Point3D{{0., 10., 0.5}}},
         true},
        {"touches a face",
         {Point3D{{0.5, 0.5, 1.}}, Point3D{{2., 0.5, 3.}}, Point3D{{0.5, 2., 3.}}},
         true},
        {"touches a corner",
         {Point3D{{1., 1., 1.}}, Point3D{{3., 1., 1.}}, Point3D{{1., 3., 1.}}},
         true},
        {"beyond a face",
         {Point3D{{2., 0., 0.}}, Point3D{{3., 0., 0.}}, Point3D{{2., 1., 1.}}},
         false},
        // The triangle's box overlaps the box but its plane x + y + z = 3.3
        // passes beyond the corner (1, 1, 1).
        {"beyond the corner, in the plane's direction",
         {Point3D{{1.1, 1.1, 1.1}}, Point3D{{3.3, 0., 0.}}, Point3D{{0., 3.3, 0.}}},
         false},
        // Separated only by an edge cross-product axis, (1, 1, 0): the
        // triangle lies in x + y >= 2.1 while its plane z = 0.5 + 0.1 (x + y - 2.1)
        // and its box both meet the box.
        {"beyond an edge",
         {Point3D{{1.6, 0.5, 0.5}}, Point3D{{0.5, 1.6, 0.5}}, Point3D{{2.5, 2.5, 0.79}}},
         false},
    };
    for (const auto& [name, triangle, expected] : cases) {
        EXPECT_EQ(box.intersects(triangle), expected) << name;
    }
    EXPECT_FALSE(BoundingBox3D{}.intersects(cases[0].triangle));
}

TEST(BoundingBox, EpsilonIntersectsCountsNearBoxes) {
    const BoundingBox3D box{Point3D{{0., 0., 0.}}, Point3D{{1., 1., 1.}}};
    const BoundingBox3D near{Point3D{{1. + 0.5 * GLOBAL_EPSILON_LENGTH, 0., 0.}},
                             Point3D{{2., 1., 1.}}};
    const BoundingBox3D far{Point3D{{1. + 2. * GLOBAL_EPSILON_LENGTH, 0., 0.}},
                            Point3D{{2., 1., 1.}}};
    EXPECT_FALSE(box.intersects(near));
    EXPECT_TRUE(box.epsilon_intersects(near));
    EXPECT_FALSE(box.epsilon_intersects(far));
}

}  // namespace
}  // namespace ostra
