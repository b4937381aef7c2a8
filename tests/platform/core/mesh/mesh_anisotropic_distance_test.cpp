/*
 * Checks that the anisotropic distances to a curve edge and to a surface triangle are measured in
 * a coordinate system whose axes stretch space. In both cases an offset along an axis of length L
 * counts as offset / L.
 */
#include "platform/core/mesh/mesh_anisotropic_distance.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/triangulated_surface_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// Builds the axis-aligned frame whose x, y and z axes have lengths x, y and z.
Frame<3> axes(double x, double y, double z) {
    return Frame<3>{{Vector<3>{{x, 0, 0}}, Vector<3>{{0, y, 0}}, Vector<3>{{0, 0, z}}}};
}

TEST(MeshAnisotropicDistanceTest, DistanceToCurveEdgeIsMeasuredInTheSystem) {
    auto curve = EdgedCurve<3>::create();
    auto builder = EdgedCurveBuilder<3>::create(*curve);
    // Point 0 lies far from the measured edge. Edge 0 is built from points 2 then 1, and the
    // checks below show the segment keeps that order.
    builder->create_point(test::point(5, 5, 5));
    builder->create_point(test::point(1, 0, 0));
    builder->create_point(test::point(0, 0, 0));
    builder->create_edge(2, 1);
    builder->create_edge(0, 1);
    const auto segment = curve->segment(0);
    EXPECT_EQ(segment.vertex(0), test::point(0, 0, 0));
    EXPECT_EQ(segment.vertex(1), test::point(1, 0, 0));

    const auto query = test::point(0.5, 2, 0);
    const CoordinateSystem<3> system{query, axes(1, 4, 1)};
    // The nearest point of the edge is (0.5, 0, 0), 2 away along y; a y axis of length 4 turns
    // that into 2 / 4 = 0.5.
    EXPECT_NEAR(AnisotropicDistanceToCurveEdge(*curve, system)(query, 0), 0.5, 1e-12);
}

TEST(MeshAnisotropicDistanceTest, DistanceToSurfaceTriangleIsMeasuredInTheSystem) {
    auto surface = TriangulatedSurface<3>::create();
    auto builder = TriangulatedSurfaceBuilder<3>::create(*surface);
    for (const auto& p :
         {test::point(0, 0, 0), test::point(1, 0, 0), test::point(0, 1, 0)}) {
        builder->create_point(p);
    }
    builder->create_triangle({1, 2, 0});
    EXPECT_EQ(surface->triangle(0).vertex(0), test::point(1, 0, 0));
    EXPECT_EQ(surface->triangle(0).vertex(2), test::point(0, 0, 0));

    const auto query = test::point(0.2, 0.2, 3);
    const CoordinateSystem<3> system{query, axes(1, 1, 2)};
    // The query lies 3 above the triangle's interior point (0.2, 0.2, 0); a z axis of length 2
    // turns that into 3 / 2 = 1.5.
    EXPECT_NEAR(AnisotropicDistanceToSurfaceTriangle(*surface, system)(query, 0), 1.5,
                1e-12);
}

}  // namespace
}  // namespace ostra
