/*
 * Tests the barycentric weight functions for segments, triangles and tetrahedra. Weights must sum
 * to 1 and recombine into the query point, even outside the simplex, and off-plane points get the
 * weights of their projection onto a triangle. Degenerate simplices must throw, and the safe
 * tetrahedron variant must give bounded weights on flat tetrahedra that rebuild the closest point
 * found by point_tetrahedron_distance. The helper combine rebuilds a point from weights and
 * vertices, and expect_near compares two points one component at a time.
 */
#include "platform/core/geometry/barycentric_coordinates.h"

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"

namespace ostra {
namespace {

// Accumulates vertices[v] * weights[v] into a default Point3D. When the weights sum to 1, this
// gives the affine point they describe. N forces the weights and the vertices to have the same
// count.
template <std::size_t N>
Point3D combine(const std::array<double, N>& weights,
                const std::array<Point3D, N>& vertices) {
    Point3D result;
    for (std::size_t v = 0; v < N; ++v) result += vertices[v] * weights[v];
    return result;
}

void expect_near(const Point3D& actual, const Point3D& expected, double tolerance) {
    for (local_index_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance);
}

TEST(BarycentricCoordinates, ReproduceThePointInsideAndOutside) {
    const OwnerTetrahedron tetrahedron{Point3D{{1., 0., 0.}}, Point3D{{3., 1., 0.}},
                                       Point3D{{0., 2., 1.}}, Point3D{{1., 1., 4.}}};
    // One point lies inside the tetrahedron and one lies far outside. The outside weights go
    // negative but must still sum to 1 and rebuild the point, and the safe variant must return
    // exactly the plain weights for this non-degenerate tetrahedron.
    for (const auto& point : {Point3D{{1.2, 1., 1.}}, Point3D{{-3., 5., 2.}}}) {
        const auto weights = tetrahedron_barycentric_coordinates(point, tetrahedron);
        EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.), 1., 1e-14);
        expect_near(combine(weights, tetrahedron.vertices()), point, 1e-13);
        EXPECT_EQ(safe_tetrahedron_barycentric_coordinates(point, tetrahedron), weights);
    }
    const auto& v = tetrahedron.vertices();
    const OwnerTriangle3D triangle{v[0], v[1], v[2]};
    // A point off the plane gets the weights of its projection.
    const auto in_plane = combine<3>({0.2, 0.5, 0.3}, {v[0], v[1], v[2]});
    const auto normal = *triangle.normal();
    const auto weights =
        triangle_barycentric_coordinates(in_plane + normal * 2., triangle);
    EXPECT_NEAR(weights[0], 0.2, 1e-14);
    EXPECT_NEAR(weights[1], 0.5, 1e-14);
    EXPECT_NEAR(weights[2], 0.3, 1e-14);
    // (2, 7, 0) minus v0 = (1, 0, 0) is (1, 7, 0). Its dot product with v1 - v0 = (2, 1, 0) is 9,
    // and the squared length of that edge is 5, so t = 1.8 and the weights are 1 - 1.8 = -0.8 and
    // 1.8.
    const auto along = segment_barycentric_coordinates(Point3D{{2., 7., 0.}},
                                                       OwnerSegment3D{v[0], v[1]});
    EXPECT_NEAR(along[0], -0.8, 1e-14);
    EXPECT_NEAR(along[1], 1.8, 1e-14);
}

TEST(BarycentricCoordinates, DegenerateSimplicesThrow) {
    // The segment a-a has zero length, and a, b and c are collinear. For the tetrahedron, a, d and
    // d * 2 = (0, 2, 0) lie on one line, so a-b-d-2d is flat, and each of the three calls must
    // throw.
    const Point3D a{{0., 0., 0.}}, b{{1., 1., 1.}}, c{{2., 2., 2.}}, d{{0., 1., 0.}};
    EXPECT_THROW(segment_barycentric_coordinates(b, OwnerSegment3D{a, a}),
                 OpenOstraException);
    EXPECT_THROW(triangle_barycentric_coordinates(d, OwnerTriangle3D{a, b, c}),
                 OpenOstraException);
    EXPECT_THROW(
        tetrahedron_barycentric_coordinates(b, OwnerTetrahedron{a, b, d, d * 2.}),
        OpenOstraException);
}

// Flat tetrahedra in parameter space must still give usable weights: finite,
// summing to 1, in [0, 1], and reproducing the closest point of the flat set.
TEST(BarycentricCoordinates, SafeWeightsOnFlatTetrahedra) {
    const Point3D a{{0., 0., 0.}}, b{{1., 0., 0.}}, c{{1., 1., 0.}}, d{{0., 1., 0.}};
    // A z offset of 1e-14 makes the tetrahedron nearly flat rather than exactly flat, so its
    // volume is tiny but nonzero.
    const Point3D nearly_d{{0., 1., 1e-14}};
    struct Case {
        OwnerTetrahedron tetrahedron;
        Point3D point;
    };
    const Case cases[] = {
        {OwnerTetrahedron{a, b, c, d}, Point3D{{0.25, 0.7, 0.05}}},         // square
        {OwnerTetrahedron{a, b, c, nearly_d}, Point3D{{0.25, 0.7, 0.05}}},  // nearly flat
        {OwnerTetrahedron{a, b, b * 3., b * 0.5}, Point3D{{2., 0.3, 0.}}},  // on a line
        {OwnerTetrahedron{c, c, c, c}, Point3D{{5., 5., 5.}}},              // one point
    };
    for (const auto& [tetrahedron, point] : cases) {
        const auto weights = safe_tetrahedron_barycentric_coordinates(point, tetrahedron);
        for (const double weight : weights) {
            EXPECT_TRUE(std::isfinite(weight));
            EXPECT_GE(weight, 0.);
            EXPECT_LE(weight, 1.);
        }
        EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.), 1., 1e-14);
        // The query point can lie off a flat set, so the weights are compared with the closest
        // point of the tetrahedron and not with the query.
        const auto closest = point_tetrahedron_distance(point, tetrahedron).closest_point;
        expect_near(combine(weights, tetrahedron.vertices()), closest, 1e-12);
    }
}

}  // namespace
}  // namespace ostra
