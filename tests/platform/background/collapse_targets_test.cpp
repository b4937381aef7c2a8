#include "platform/background/collapse_targets.h"

#include <gtest/gtest.h>

#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// The box [0, 2]^3 of 2 x 2 x 2 cells: grid point (i, j, k) is unique
// vertex i + 3 (j + 3 k).
index_t grid(index_t i, index_t j, index_t k) {
    return i + 3 * (j + 3 * k);
}

TEST(CollapseTargets, FollowTheFeaturesOfTheVertex) {
    auto model = create_tetrahedral_box_model({});
    BRepBuilder builder{model};
    const BRepGeometricModifier modifier{model, builder};
    const auto targets = [&](index_t unique_vertex) {
        auto result =
            detail::border_constrained_collapse_targets(model, modifier, unique_vertex);
        std::sort(result.begin(), result.end());
        return result;
    };
    // A corner stays; a line's middle vertex goes along its line only.
    EXPECT_TRUE(targets(grid(0, 0, 0)).empty());
    EXPECT_EQ(targets(grid(1, 0, 0)),
              (std::vector<index_t>{grid(0, 0, 0), grid(2, 0, 0)}));
    // The middle of the face z = 0 goes to its neighbours in that face only.
    const auto face = targets(grid(1, 1, 0));
    for (const auto target : face) EXPECT_EQ(target / 9, 0u) << target;
    EXPECT_EQ(face.size(), 6u);
    // The centre goes to any of its block neighbours: the grid is split along
    // the cells' main diagonals, so 14 of the 26 grid points around.
    EXPECT_EQ(targets(grid(1, 1, 1)).size(), 14u);
    EXPECT_EQ(detail::unique_vertex_neighbours(model, modifier, grid(1, 1, 1)).size(),
              14u);
}

TEST(CollapseTargets, BestTargetLeavesTheShortestLongestEdge) {
    auto model = create_tetrahedral_box_model({});
    BRepBuilder builder{model};
    const BRepGeometricModifier modifier{model, builder};
    // The line's middle vertex (1, 0, 0) neighbours (0, 0, 0) and the grid
    // points (1..2, 0..1, 0..1): onto (2, 0, 0) the longest edge left is
    // sqrt(3) (to (1, 1, 1)), onto (0, 0, 0) it is sqrt(6) (to (2, 1, 1)).
    const auto targets =
        detail::border_constrained_collapse_targets(model, modifier, grid(1, 0, 0));
    EXPECT_EQ(targets, (std::vector<index_t>{grid(2, 0, 0), grid(0, 0, 0)}));
}

}  // namespace
}  // namespace ostra
