/*
 * Tests SurfaceSampler3D on one face of a box. The first test tags every line vertex as a seed and
 * checks that each sampled point lies on the triangle it is reported with. It also checks that no
 * two placed or seed points are closer than TOO_CLOSE target lengths, and that every probe of a 5
 * x 5 pattern has a placed point within NEIGHBOURHOOD lengths. The second test calls
 * compute_potential_points on a segment directly and checks the apex candidates on each side, one
 * of which is dropped when it falls off the face.
 */
#include "platform/remeshing/surface_sampler_3d.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/remeshing/tagged_vertex_points.h"
#include "tests/platform/remeshing/box_sampling_fixture.h"

namespace ostra {
namespace {

TEST(SurfaceSampler3D, FillsTheSurfaceWithSpacedPointsOnTheirHostTriangles) {
    // The box [0, 2]^3 in cells of 0.5: the lines are sampled at the target.
    const double length = 0.5;
    TetrahedralBoxModelOptions options;
    options.block_cells = {4, 4, 4};
    options.cell_size = 0.5;
    BoxSampling box{length, options};
    std::vector<index_t> line_vertices;
    for (const auto& line : box.model.lines()) {
        for (index_t v = 0; v < line.mesh().nb_vertices(); ++v) {
            line_vertices.push_back(box.model.unique_vertex({line.component_id(), v}));
        }
    }
    // Tagged before sampling, so the line vertices act as seeds and tagged_vertex_points finds
    // them below.
    box.data.tag_unique_vertices(line_vertices);
    const auto& surface = *box.model.surfaces().begin();
    const auto& mesh = surface.mesh();
    SurfaceSampler3D sampler{box.data, surface};
    const auto result = sampler.sample();

    for (const auto& [triangle, points] : result) {
        const auto v = mesh.polygon_vertices(triangle);
        const OwnerTriangle<3> host{mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2])};
        for (const auto& point : points) {
            EXPECT_LT(point_triangle_distance(point, host).distance, 1e-12);
        }
    }
    auto placed = all_points(result);
    EXPECT_GT(placed.size(), 4u);
    const auto seeds = detail::tagged_vertex_points(box.data, surface);
    // The seeds are added so that the spacing check also covers distances from new points to line
    // vertices.
    placed.insert(placed.end(), seeds.begin(), seeds.end());
    EXPECT_GE(smallest_distance(placed), SurfaceSampler3D::TOO_CLOSE * length);
    // The surface is a face of constant x, and its first point gives that x.
    const auto plane = mesh.point(0)[0];
    for (const double y : {0.3, 0.7, 1., 1.3, 1.7}) {
        for (const double z : {0.3, 0.7, 1., 1.3, 1.7}) {
            EXPECT_LT(distance_to_nearest(placed, Point<3>{{plane, y, z}}),
                      SurfaceSampler3D::NEIGHBOURHOOD * length);
        }
    }
}

TEST(SurfaceSampler3D, ProposesPointsOnBothSidesOnTheSurfaceOnly) {
    BoxSampling box{0.5};
    const auto& surface = *box.model.surfaces().begin();
    SurfaceSampler3D sampler{box.data, surface};
    const auto x = surface.mesh().point(0)[0];
    // Inside the face: both sides land on it at the equilateral apex.
    const auto inside = sampler.compute_potential_points(
        {Point<3>{{x, 1., 0.75}}, Point<3>{{x, 1., 1.25}}});
    // A segment of 0.5 at target 0.5 puts the apex 0.5 · √3 / 2 ≈ 0.433 away on either side, at y
    // ≈ 0.567 and y ≈ 1.433.
    ASSERT_EQ(inside.size(), 2u);
    for (const auto& candidate : inside) {
        EXPECT_NEAR(candidate.point[0], x, 1e-12);
        EXPECT_NEAR(std::fabs(candidate.point[1] - 1.), 0.5 * std::sqrt(3.) / 2., 1e-12);
    }
    // Along the face's border: the outer side falls off the surface.
    const auto border = sampler.compute_potential_points(
        {Point<3>{{x, 0., 0.75}}, Point<3>{{x, 0., 1.25}}});
    // The segment lies along y = 0, the face's edge, so only the candidate with y > 0 stays.
    ASSERT_EQ(border.size(), 1u);
    EXPECT_GT(border[0].point[1], 0.);
}

}  // namespace
}  // namespace ostra
