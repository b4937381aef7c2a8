/*
 * Checks the measures of simplices built from explicit points: segment length and barycenter,
 * triangle area, normal and bounding box, and tetrahedron signed volume and facet vertex order.
 * Each expected value comes from a small hand-computed configuration, so a change in orientation
 * or facet numbering shows up as a flipped sign or a vertex mismatch.
 */
#include <gtest/gtest.h>

#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {
namespace {

TEST(OwnerSimplices, MeasuresNormalAndBox) {
    const OwnerSegment3D segment{Point3D{{1., 2., 2.}}, Point3D{{3., 3., 4.}}};
    // The difference (2, 1, 2) gives sqrt(4 + 1 + 4) = 3.
    EXPECT_DOUBLE_EQ(segment.length(), 3.);
    EXPECT_EQ(segment.barycenter(), Point3D({2., 2.5, 3.}));

    const OwnerTriangle3D triangle{Point3D{{0., 0., 1.}}, Point3D{{0., 3., 1.}},
                                   Point3D{{4., 0., 1.}}};
    EXPECT_DOUBLE_EQ(triangle.area(), 6.);
    // This matches (v1 - v0) x (v2 - v0) = (0, 3, 0) x (4, 0, 0) = (0, 0, -12), normalized.
    EXPECT_EQ(*triangle.normal(), Vector3D({0., 0., -1.}));
    // Collinear vertices give no normal, as an empty optional rather than a zero vector.
    EXPECT_FALSE(OwnerTriangle3D(Point3D{}, Point3D{{1., 1., 1.}}, Point3D{{2., 2., 2.}})
                     .normal()
                     .has_value());
    // The edges (2, 0) and (5, 3) give the cross term 2 * 3 - 0 * 5 = 6, and half of it is 3.
    EXPECT_DOUBLE_EQ(
        OwnerTriangle2D(Point2D{}, Point2D{{2., 0.}}, Point2D{{5., 3.}}).area(), 3.);
    const auto box = triangle.bounding_box();
    EXPECT_EQ(box.min(), Point3D({0., 0., 1.}));
    EXPECT_EQ(box.max(), Point3D({4., 3., 1.}));

    const OwnerTetrahedron tetrahedron{Point3D{}, Point3D{{1., 0., 0.}},
                                       Point3D{{0., 1., 0.}}, Point3D{{0., 0., 3.}}};
    // The edge vectors form a determinant of 1 * 1 * 3 = 3, and 3 / 6 = 0.5.
    EXPECT_DOUBLE_EQ(tetrahedron.signed_volume(), 0.5);
    // Swapping two vertices is an odd permutation, so the sign flips while volume() stays
    // positive.
    const OwnerTetrahedron reversed{tetrahedron.vertex(1), tetrahedron.vertex(0),
                                    tetrahedron.vertex(2), tetrahedron.vertex(3)};
    EXPECT_DOUBLE_EQ(reversed.signed_volume(), -0.5);
    EXPECT_DOUBLE_EQ(reversed.volume(), 0.5);
    // Facet 1 leaves out vertex 1 and keeps the others in the order 0, 2, 3.
    const auto facet = tetrahedron.facet(1);
    EXPECT_EQ(facet.vertex(0), tetrahedron.vertex(0));
    EXPECT_EQ(facet.vertex(1), tetrahedron.vertex(2));
    EXPECT_EQ(facet.vertex(2), tetrahedron.vertex(3));
}

}  // namespace
}  // namespace ostra
