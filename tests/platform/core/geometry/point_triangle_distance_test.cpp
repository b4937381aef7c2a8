/*
 * Checks point-to-triangle distance and projection in three ways: against brute-force barycentric
 * sampling on random triangles, against hand-picked closest points in each region around a right
 * triangle, and on degenerate triangles, where the result must equal the distance to the segment
 * from the first vertex to the last. The random cases use fixed seeds so that failures reproduce.
 */
#include "platform/core/geometry/point_triangle_distance.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/core/geometry/point_segment_distance.h"

namespace ostra {
namespace {

// Each coordinate is uniform in [-2, 2), so triangles of any shape and orientation occur, thin
// ones included.
Point3D random_point(std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate{-2., 2.};
    return Point3D{{coordinate(random), coordinate(random), coordinate(random)}};
}

// Smallest distance to points sampled on a fine barycentric grid.
double sampled_distance(const Point3D& point, const OwnerTriangle3D& triangle) {
    constexpr int steps = 300;
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
            // The weights (steps - i - j, i, j) / steps sum to one and reach the edges and
            // vertices, so the grid covers the whole closed triangle with 301 * 302 / 2 = 45451
            // samples.
            const auto sample = triangle.vertex(0) * (double(steps - i - j) / steps) +
                                triangle.vertex(1) * (double(i) / steps) +
                                triangle.vertex(2) * (double(j) / steps);
            best = std::min(best, point_point_distance(point, sample));
        }
    }
    return best;
}

TEST(PointTriangleDistance, AgreesWithSamplingOnRandomCases) {
    std::mt19937 random{11};
    for (int trial = 0; trial < 12; ++trial) {
        const OwnerTriangle3D triangle{random_point(random), random_point(random),
                                       random_point(random)};
        const auto point = random_point(random);
        const auto [distance, closest] = point_triangle_distance(point, triangle);
        const double sampled = sampled_distance(point, triangle);
        // The grid spacing bounds how far the samples can miss the minimum.
        EXPECT_LE(distance, sampled + 1e-12) << trial;
        EXPECT_GE(distance, sampled - 0.03) << trial;
        EXPECT_NEAR(point_point_distance(point, closest), distance, 1e-12);
        // The closest point must lie on the triangle itself, up to rounding.
        EXPECT_NEAR(point_triangle_distance(closest, triangle).distance, 0., 1e-9);
        // EXPECT_EQ requires the projection to return exactly the same point as the distance
        // query, not just a nearby one.
        EXPECT_EQ(point_triangle_projection(point, triangle), closest);
    }
}

TEST(PointTriangleDistance, RegionsOfARightTriangle) {
    const OwnerTriangle3D triangle{Point3D{{0., 0., 0.}}, Point3D{{2., 0., 0.}},
                                   Point3D{{0., 2., 0.}}};
    struct Case {
        Point3D point;
        Point3D closest;
    };
    const Case cases[] = {
        {Point3D{{0.5, 0.5, 3.}}, Point3D{{0.5, 0.5, 0.}}},  // above the face
        {Point3D{{-1., -1., 0.}}, Point3D{{0., 0., 0.}}},    // beyond a vertex
        {Point3D{{1., -3., 1.}}, Point3D{{1., 0., 0.}}},     // beyond an edge
        {Point3D{{2., 2., 0.}}, Point3D{{1., 1., 0.}}},      // beyond the hypotenuse
        {Point3D{{5., -1., 0.}}, Point3D{{2., 0., 0.}}},     // beyond a far vertex
    };
    for (const auto& [point, closest] : cases) {
        const auto result = point_triangle_distance(point, triangle);
        // Coordinates are compared with a tolerance because the computed point may carry rounding
        // from the projection.
        for (local_index_t i = 0; i < 3; ++i)
            EXPECT_NEAR(result.closest_point[i], closest[i], 1e-15);
        EXPECT_NEAR(result.distance, point_point_distance(point, closest), 1e-15);
    }
}

TEST(PointTriangleDistance, FlatTrianglesAreTheirEdges) {
    // a, b and c lie on the diagonal. The three triangles below are a collinear triple, a triangle
    // with a repeated vertex, and a single point. In each, the segment from vertex 0 to vertex 2
    // covers the whole degenerate shape.
    const Point3D a{{0., 0., 0.}}, b{{1., 1., 1.}}, c{{3., 3., 3.}};
    const Point3D point{{2., 0., 2.}};
    for (const auto& triangle :
         {OwnerTriangle3D{a, b, c}, OwnerTriangle3D{a, a, c}, OwnerTriangle3D{b, b, b}}) {
        const auto expected = point_segment_distance(
            point, OwnerSegment3D{triangle.vertex(0), triangle.vertex(2)});
        const auto result = point_triangle_distance(point, triangle);
        EXPECT_NEAR(result.distance, expected.distance, 1e-14);
    }
}

}  // namespace
}  // namespace ostra
