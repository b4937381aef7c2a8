/*
 * Tests MeshedBlockSampler on the fixture's box. It checks that sample places points inside their
 * host tetrahedra, apart from one another and from tagged vertices, while still covering the
 * block. It also checks that sampling is repeatable, and how compute_new_elements and
 * compute_potential_points filter neighbour pairs and apexes.
 */
#include "platform/remeshing/meshed_block_sampler.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/remeshing/tagged_vertex_points.h"
#include "tests/platform/remeshing/box_sampling_fixture.h"

namespace ostra {
namespace {

// The first block in the model's block iteration order.
const Block3D& first_block(const BRep& model) {
    return *model.blocks().begin();
}

TEST(MeshedBlockSampler, FillsTheBlockWithSpacedPointsInTheirHostTetrahedra) {
    const double length = 0.5;
    BoxSampling box{length};
    const auto& block = first_block(box.model);
    // Tagging every unique vertex makes all of them count among the block's tagged vertex points
    // used in the spacing check below.
    std::vector<index_t> all_vertices(box.model.nb_unique_vertices());
    std::iota(all_vertices.begin(), all_vertices.end(), 0);
    box.data.tag_unique_vertices(all_vertices);
    MeshedBlockSampler sampler{box.data, block};
    const auto result = sampler.sample();

    const auto& mesh = block.mesh();
    for (const auto& [tetrahedron, points] : result) {
        const auto v = mesh.polyhedron_vertices(tetrahedron);
        const OwnerTetrahedron host{mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2]),
                                    mesh.point(v[3])};
        for (const auto& point : points) {
            // A distance of exactly zero means each point lies in or on the tetrahedron it is
            // filed under.
            EXPECT_EQ(point_tetrahedron_distance(point, host).distance, 0.);
        }
    }
    auto placed = all_points(result);
    const auto kept = placed.size();
    // The tagged vertex points are added so that the spacing is also checked between sampled
    // points and these vertices.
    const auto seeds = detail::tagged_vertex_points(box.data, block);
    placed.insert(placed.end(), seeds.begin(), seeds.end());
    // No two points, sampled or tagged, may be closer than TOO_CLOSE target lengths.
    EXPECT_GE(smallest_distance(placed), Sampler<Triangle>::TOO_CLOSE * length);
    // A spacing between 0.76 and 1.24 target lengths: about one point per
    // target length cubed, here 64 over the box, seeds included.
    EXPECT_GT(placed.size(), 40u);
    EXPECT_LT(placed.size(), 200u);
    EXPECT_GT(kept, 0u);
    // A grid of 27 probes in the box; each must have a point within NEIGHBOURHOOD target lengths,
    // so no region is left empty.
    for (const double x : {0.3, 1., 1.7}) {
        for (const double y : {0.3, 1., 1.7}) {
            for (const double z : {0.3, 1., 1.7}) {
                EXPECT_LT(distance_to_nearest(placed, Point<3>{{x, y, z}}),
                          Sampler<Triangle>::NEIGHBOURHOOD * length);
            }
        }
    }
}

TEST(MeshedBlockSampler, SameModelSameResult) {
    // Builds a fresh box on each call and copies the result into a vector, so the comparison also
    // checks the order of entries.
    const auto sample = [] {
        BoxSampling box{0.4};
        MeshedBlockSampler sampler{box.data, first_block(box.model)};
        const auto result = sampler.sample();
        std::vector<std::pair<index_t, std::vector<Point<3>>>> entries(result.begin(),
                                                                       result.end());
        return entries;
    };
    EXPECT_EQ(sample(), sample());
}

TEST(MeshedBlockSampler, NewTrianglesSkipCoincidentAndFarNeighbourPairs) {
    BoxSampling box{1.};
    MeshedBlockSampler sampler{box.data, first_block(box.model)};
    const Point<3> point{{1., 1., 1.}};
    const Point<3> first{{1., 2., 1.}};
    struct Case {
        Point<3> second;
        std::size_t nb_triangles;
    };
    // With point (1, 1, 1) and first (1, 2, 1): a second 5e-7 from first gives no triangle. A
    // second 1.24 from first also gives none, while 1.2 gives one. (1.5, 1.5, 1), about 0.71 from
    // first, also gives one.
    for (const auto& [second, nb_triangles] :
         {Case{Point<3>{{1., 2. + 5e-7, 1.}}, 0}, Case{Point<3>{{1., 2., 2.24}}, 0},
          Case{Point<3>{{1., 2., 2.2}}, 1}, Case{Point<3>{{1.5, 1.5, 1.}}, 1}}) {
        const std::vector<Point<3>> neighbours{first, second};
        const auto triangles = sampler.compute_new_elements(neighbours, point);
        ASSERT_EQ(triangles.size(), nb_triangles) << second[2];
        if (nb_triangles == 1) {
            // The triangle's vertices come in the order point, first, second.
            EXPECT_EQ(triangles[0].vertices(),
                      (std::array<Point<3>, 3>{point, first, second}));
        }
    }
}

TEST(MeshedBlockSampler, ProposesApexesInsideTheBlockOnly) {
    BoxSampling box{0.5};
    MeshedBlockSampler sampler{box.data, first_block(box.model)};
    // A facet of the box's bottom face: one apex below (outside), one above.
    const Triangle bottom{Point<3>{{0.5, 0.5, 0.}}, Point<3>{{1., 0.5, 0.}},
                          Point<3>{{0.75, 0.9, 0.}}};
    // Sides of about 0.5 at target length 0.5; only the apex above z = 0 lies in the block, and it
    // must sit between 0.3 and 0.5 high.
    const auto candidates = sampler.compute_potential_points(bottom);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_GT(candidates[0].point[2], 0.3);
    EXPECT_LT(candidates[0].point[2], 0.5);
}

}  // namespace
}  // namespace ostra
