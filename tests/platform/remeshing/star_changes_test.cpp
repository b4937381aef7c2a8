/*
 * Tests detail::StarChanges, which tells each relaxation Step which unique vertices had their star
 * changed since that step last asked. ChangedBox builds a 4 x 4 x 4 unit box with its modifier,
 * and take returns the vertices marked for one Step as a sorted index list. The tests check that a
 * step's first call sees every vertex and later calls see only what a move or split touched since.
 * They also check that this record is kept separately for each step.
 */
#include "platform/remeshing/star_changes.h"

#include <gtest/gtest.h>

#include "platform/background/collapse_targets.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra {
namespace {

using Step = detail::StarChanges::Step;

// The box [0, 4]^3 of 4 x 4 x 4 unit cells: grid point (i, j, k) is unique
// vertex i + 5 (j + 5 k).
index_t grid(index_t i, index_t j, index_t k) {
    // For example, grid(2, 2, 2) = 2 + 5 (2 + 5 · 2) = 62, the box centre.
    return i + 5 * (j + 5 * k);
}

std::vector<index_t> marked(const std::vector<bool>& mask) {
    std::vector<index_t> result;
    // u rises, so the list comes out sorted, which binary_search and the comparison with a sorted
    // vector rely on.
    for (index_t u = 0; u < mask.size(); ++u) {
        if (mask[u]) result.push_back(u);
    }
    return result;
}

struct ChangedBox {
    BRep model{create_tetrahedral_box_model({{4, 4, 4}})};
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    detail::StarChanges changes;

    std::vector<index_t> take(Step step) {
        return marked(changes.take(model, modifier, step));
    }
};

TEST(StarChanges, EachStepSeesEverythingFirstThenOnlyWhatChanged) {
    ChangedBox box;
    EXPECT_EQ(box.take(Step::blocks).size(), box.model.nb_unique_vertices());
    // Asked again with no change in between, the same step sees nothing.
    EXPECT_TRUE(box.take(Step::blocks).empty());

    // A move changes the moved vertex's star and its neighbours'.
    const auto centre = grid(2, 2, 2);
    box.modifier.move_unique_vertex(centre, Point<3>{{2.1, 2., 2.}});
    auto expected = detail::unique_vertex_neighbours(box.model, box.modifier, centre);
    expected.push_back(centre);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(box.take(Step::blocks), expected);
    // A step that never asked sees everything; one that asked since the move
    // sees nothing.
    EXPECT_EQ(box.take(Step::moves).size(), box.model.nb_unique_vertices());
    EXPECT_TRUE(box.take(Step::blocks).empty());
}

TEST(StarChanges, ASplitChangesTheStarsAroundTheSplitEdgeOnly) {
    ChangedBox box;
    // Uses up the first call that sees everything, so the next take shows only the split's effect.
    box.take(Step::splits);
    const auto& block = *box.model.blocks().begin();
    const auto a = grid(1, 1, 1);
    const auto b = grid(2, 2, 2);
    // (1, 1, 1)–(2, 2, 2) must be an edge of the tetrahedral grid for it to be split.
    const auto edge = detail::BlockFlips{box.model, block}.facet_edge(a, b);
    ASSERT_TRUE(edge);
    const auto split = box.modifier.split_edge(block, *edge, Point<3>{{1.5, 1.5, 1.5}});

    const auto changed = box.take(Step::splits);
    for (const auto vertex : {a, b, split.unique_vertex}) {
        EXPECT_TRUE(std::binary_search(changed.begin(), changed.end(), vertex)) << vertex;
    }
    // grid(4, 4, 4) = 124 and grid(0, 0, 4) = 100 are far corners, away from the split edge.
    EXPECT_FALSE(std::binary_search(changed.begin(), changed.end(), grid(4, 4, 4)));
    EXPECT_FALSE(std::binary_search(changed.begin(), changed.end(), grid(0, 0, 4)));
}

}  // namespace
}  // namespace ostra
