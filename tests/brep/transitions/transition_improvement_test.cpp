#include "brep/transitions/transition_improvement.h"

#include <gtest/gtest.h>

#include <absl/container/inlined_vector.h>

#include <algorithm>

#include "brep/transitions/flat_pyramid_removal.h"
#include "brep/transitions/pyramid_corner_jacobian.h"
#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

constexpr internal::TransitionImprovementOptions OPTIONS{.sliver_quality = 0.1,
                                                         .smoothing_quality = 0.3,
                                                         .flat_pyramid_quality = 0.3,
                                                         .max_split_volume_share = 1};

// The unit cube as a hexahedron (vertices 0 to 7, bottom 0 to 3), held
// in place as the hexahedra of a remesh are, and the cells below it.
class TransitionImprovementTest : public test::HybridBlockTest {
protected:
    static constexpr std::array<index_t, 8> CUBE{0, 1, 2, 3, 4, 5, 6, 7};

    static std::vector<std::array<double, 3>> cube_and(
        const std::vector<std::array<double, 3>>& more) {
        std::vector<std::array<double, 3>> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0},
                                                  {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                                                  {1, 1, 1}, {0, 1, 1}};
        points.insert(points.end(), more.begin(), more.end());
        return points;
    }

    double worst_pyramid_rating() const {
        double worst = 1;
        for (index_t polyhedron = 0; polyhedron < mesh().nb_polyhedra(); ++polyhedron) {
            if (mesh().polyhedron_type(polyhedron) != CellType::pyramid) continue;
            absl::InlinedVector<Point<3>, 5> points;
            for (const auto vertex : mesh().polyhedron_vertices(polyhedron))
                points.push_back(mesh().point(vertex));
            worst = std::min(worst, internal::pyramid_rating(points).value_or(-1.));
        }
        return worst;
    }
};

// A pyramid 0.05 deep under the cube's bottom facet, apex 8, its sides
// joined to vertex 9 one unit lower: no vertex move makes it better, as its
// base is the hexahedron's.
class FlatPyramidTest : public TransitionImprovementTest {
protected:
    enum Vertex : index_t { apex = 8, bottom = 9 };

    explicit FlatPyramidTest(double apex_x = 0.5) {
        build(cube_and({{apex_x, 0.5, -0.05}, {0.5, 0.5, -1}}),
              {{0, 1, apex, bottom},
               {1, 2, apex, bottom},
               {2, 3, apex, bottom},
               {3, 0, apex, bottom}},
              {{0, 3, 2, 1, apex}}, {CUBE});
        hold({0, 1, 2, 3, 4, 5, 6, 7, apex, bottom});
    }
};

TEST_F(FlatPyramidTest, CostsItsHexahedronWhenTheSplitIsBetter) {
    ASSERT_LT(worst_pyramid_rating(), 0.3);

    internal::improve_transitions(model_, builder_, OPTIONS);

    EXPECT_EQ(nb_of(CellType::hexahedron), 0u);
    EXPECT_EQ(nb_of(CellType::pyramid), 5u);
    EXPECT_EQ(nb_of(CellType::tetrahedron), 8u);
    EXPECT_GE(worst_pyramid_rating(), 0.3);
    EXPECT_GE(worst_tetrahedron_quality(), 0.1);
    EXPECT_NEAR(volume(), 1. + 1. / 3., 1e-12);
    expect_valid_and_conforming();
}

TEST_F(FlatPyramidTest, StaysWithoutTheOption) {
    internal::improve_transitions(model_, builder_,
                                  {.sliver_quality = 0.1, .smoothing_quality = 0.3});

    EXPECT_EQ(nb_of(CellType::hexahedron), 1u);
    EXPECT_EQ(nb_of(CellType::pyramid), 1u);
}

TEST_F(FlatPyramidTest, StaysWhenItsHexahedronIsBeyondTheBudget) {
    // The hexahedron holds three quarters of the block.
    internal::remove_flat_pyramids(model_, builder_, {.max_split_volume_share = 0.7});

    EXPECT_EQ(nb_of(CellType::hexahedron), 1u);
    EXPECT_EQ(nb_of(CellType::pyramid), 1u);
}

// The apex near a side of the base: merged with the hexahedron's piece, it
// would leave a sliver there, so the hexahedron stays.
class LopsidedFlatPyramidTest : public FlatPyramidTest {
protected:
    LopsidedFlatPyramidTest() : FlatPyramidTest(0.98) {}
};

TEST_F(LopsidedFlatPyramidTest, KeepsTheHexahedronRatherThanMakeASliver) {
    internal::remove_flat_pyramids(model_, builder_, {});

    EXPECT_EQ(nb_of(CellType::hexahedron), 1u);
    EXPECT_EQ(nb_of(CellType::pyramid), 1u);
    EXPECT_EQ(mesh().nb_vertices(), 10u);
}

// Beside the cube, on its vertex 1, a square p, q, s, t (t raised by a
// thousandth) made a flat tetrahedron, with two tetrahedra above it on its
// diagonal q-t and two below on p-s.
class SliverBesideHexahedronTest : public TransitionImprovementTest {
protected:
    enum Vertex : index_t { p = 1, q = 8, s, t, above, below };

    SliverBesideHexahedronTest() {
        build(
            cube_and(
                {{2, 0, 0}, {2, -1, 0}, {1, -1, 1e-3}, {1.5, -0.5, 1}, {1.5, -0.5, -1}}),
            {{p, q, s, t},
             {p, q, t, above},
             {q, s, t, above},
             {p, q, s, below},
             {p, s, t, below}},
            {}, {CUBE});
        hold({q, s, t, above, below});
    }
};

TEST_F(SliverBesideHexahedronTest, TheSliverGoesAndTheHexahedronStays) {
    ASSERT_LT(worst_tetrahedron_quality(), 0.01);
    const auto volume_before = volume();

    internal::improve_transitions(model_, builder_, OPTIONS);

    EXPECT_EQ(nb_of(CellType::tetrahedron), 4u);
    EXPECT_GT(worst_tetrahedron_quality(), 0.1);
    ASSERT_EQ(nb_of(CellType::hexahedron), 1u);
    for (index_t polyhedron = 0; polyhedron < mesh().nb_polyhedra(); ++polyhedron) {
        if (mesh().polyhedron_type(polyhedron) != CellType::hexahedron) continue;
        const auto vertices = mesh().polyhedron_vertices(polyhedron);
        EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), CUBE.begin()));
    }
    const auto points = cube_and({});
    for (const auto vertex : CUBE)
        EXPECT_EQ(mesh().point(vertex), Point<3>{points[vertex]});
    EXPECT_NEAR(volume(), volume_before, 1e-12);
    expect_valid_and_conforming();
}

}  // namespace
}  // namespace ostra
