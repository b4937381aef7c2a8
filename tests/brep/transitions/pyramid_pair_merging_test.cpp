#include "brep/transitions/pyramid_pair_merging.h"

#include <gtest/gtest.h>

#include <vector>

#include "brep/transitions/transition_improvement.h"
#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

// Two pyramids back to back on the unit square 0, 1, 2, 3 (z = 0), apexes
// `top` above and `bottom` below, and a vertex `near` just outside the
// square's edge 0-1, joined to it by two slivers against the pyramids' sides:
// every vertex held on a corner, and the edge 0-1 held by the quadrangle, so
// that no flip or move reaches the slivers.
class PyramidPairTest : public test::HybridBlockTest {
protected:
    enum Vertex : index_t { top = 4, bottom, near };

    explicit PyramidPairTest(const std::array<double, 3>& bottom_apex = {0.5, 0.5, -0.5}) {
        build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0.5}, bottom_apex,
               {0.5, -0.01, 0}},
              {{0, 1, top, near}, {0, 1, bottom, near}},
              {{0, 1, 2, 3, top}, {0, 3, 2, 1, bottom}});
        hold({0, 1, 2, 3, top, bottom, near});
    }
};

TEST_F(PyramidPairTest, MergesThePairIntoFourTetrahedra) {
    const auto volume_before = volume();

    EXPECT_EQ(internal::merge_pyramid_pairs(model_, builder_, 0.2), 1u);

    EXPECT_EQ(nb_of(CellType::pyramid), 0u);
    EXPECT_EQ(mesh().nb_polyhedra(), 6u);
    EXPECT_EQ(mesh().nb_vertices(), 7u);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
    expect_valid_and_conforming();
}

TEST_F(PyramidPairTest, FreesTheSliversForTheOtherMoves) {
    ASSERT_LT(worst_tetrahedron_quality(), 0.1);
    const internal::TransitionImprovementOptions slivers{.sliver_quality = 0.3};

    internal::improve_transitions(model_, builder_, slivers);
    EXPECT_LT(worst_tetrahedron_quality(), 0.1);

    auto merged = slivers;
    merged.pyramid_pair_quality = 0.2;
    internal::improve_transitions(model_, builder_, merged);
    EXPECT_GT(worst_tetrahedron_quality(), 0.3);
    expect_valid_and_conforming();
}

TEST_F(PyramidPairTest, KeepsAPairOnASurface) {
    add_surface({{0, 1, 2}, {0, 2, 3}});

    EXPECT_EQ(internal::merge_pyramid_pairs(model_, builder_, 0.2), 0u);
    EXPECT_EQ(nb_of(CellType::pyramid), 2u);
}

// Apexes the merge cannot join: one far to the side, where the edge
// between them leaves the square (a tetrahedron would invert), and one far
// below it (its tetrahedra would be needles of quality 0.15).
class UnmergedPyramidPairTest : public PyramidPairTest,
                                public testing::WithParamInterface<std::array<double, 3>> {
protected:
    UnmergedPyramidPairTest() : PyramidPairTest(GetParam()) {}
};

TEST_P(UnmergedPyramidPairTest, KeepsThePair) {
    EXPECT_EQ(internal::merge_pyramid_pairs(model_, builder_, 0.2), 0u);
    EXPECT_EQ(nb_of(CellType::pyramid), 2u);
}

INSTANTIATE_TEST_SUITE_P(Apexes, UnmergedPyramidPairTest,
                         testing::Values(std::array<double, 3>{2.5, 0.5, -0.2},
                                         std::array<double, 3>{0.5, 0.5, -6}));

}  // namespace
}  // namespace ostra
