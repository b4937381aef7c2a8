/*
 * Tests LightRegularGrid3D, built from an origin, per-axis cell counts and per-axis cell lengths.
 * It covers the order of linear cell indices, cell geometry, the grid coordinate system, the cells
 * holding a point within GLOBAL_EPSILON_LENGTH of a face, clamping to the closest cell, and
 * invalid grids. It also tests the builder that sizes cells from a box, a target length and a cell
 * budget.
 */
#include "platform/core/geometry/light_regular_grid.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

using Cell = LightRegularGrid3D::CellIndices;

class LightRegularGridTest : public ::testing::Test {
protected:
    // 3 x 2 x 4 cells of size 0.5 x 1 x 0.25 from (1, -1, 0).
    LightRegularGrid3D grid_{Point3D{{1., -1., 0.}}, Cell{3, 2, 4}, {0.5, 1., 0.25}};
};

// With counts 3, 2 and 4, the index is i + 3 j + 6 k. Cell (2, 1, 3) gives 2 + 3 + 18 = 23, the
// last of 24 cells, and cell_indices must invert cell_index for every index.
TEST_F(LightRegularGridTest, LinearIndexRunsAxisZeroFastest) {
    EXPECT_EQ(grid_.nb_cells(), 24u);
    EXPECT_EQ(grid_.cell_index({1, 0, 0}), 1u);
    EXPECT_EQ(grid_.cell_index({0, 1, 0}), 3u);
    EXPECT_EQ(grid_.cell_index({0, 0, 1}), 6u);
    EXPECT_EQ(grid_.cell_index({2, 1, 3}), 23u);
    for (index_t index = 0; index < grid_.nb_cells(); ++index) {
        ASSERT_EQ(grid_.cell_index(grid_.cell_indices(index)), index);
    }
}

TEST_F(LightRegularGridTest, CellGeometryAndCoordinateSystem) {
    const Cell cell{2, 1, 3};
    // Cell (2, 1, 3) spans x from 1 + 2 * 0.5 = 2 to 2.5, y from -1 + 1 = 0 to 1, and z from 3 *
    // 0.25 = 0.75 to 1. In grid coordinates its center is (2.25 - 1) / 0.5 = 2.5, 1.5 and 0.875 /
    // 0.25 = 3.5.
    EXPECT_EQ(grid_.cell_barycenter(cell), (Point3D{{2.25, 0.5, 0.875}}));
    const auto box = grid_.cell_bounding_box(cell);
    EXPECT_EQ(box.min(), (Point3D{{2., 0., 0.75}}));
    EXPECT_EQ(box.max(), (Point3D{{2.5, 1., 1.}}));
    EXPECT_EQ(grid_.bounding_box().max(), (Point3D{{2.5, 1., 1.}}));
    // Grid coordinates count cells from the origin.
    EXPECT_EQ(grid_.grid_coordinate_system().coordinates(grid_.cell_barycenter(cell)),
              (Point3D{{2.5, 1.5, 3.5}}));
    EXPECT_EQ(grid_.grid_coordinate_system().direction(2), (Vector3D{{0., 0., 0.25}}));
    EXPECT_EQ(grid_.cell_length_in_direction(1), 1.);
    EXPECT_EQ(grid_.nb_cells_in_direction(2), 4u);
}

TEST_F(LightRegularGridTest, CellsOfPointsOnBoundaries) {
    struct Case {
        const char* name;
        Point3D point;
        std::vector<Cell> cells;
    };
    // Half the tolerance counts as on the face, while a point 1e-6 past the far face is expected
    // in no cell. The expected lists order cells with axis 0 running fastest.
    const double nudge = 0.5 * GLOBAL_EPSILON_LENGTH;
    const std::vector<Case> cases{
        {"interior", Point3D{{1.2, -0.5, 0.1}}, {{0, 0, 0}}},
        {"inner face", Point3D{{1.5, -0.5, 0.1}}, {{0, 0, 0}, {1, 0, 0}}},
        {"inner face within tolerance",
         Point3D{{1.5 - nudge, -0.5, 0.1}},
         {{0, 0, 0}, {1, 0, 0}}},
        {"inner edge",
         Point3D{{1.5, 0., 0.1}},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {"inner corner",
         Point3D{{1.5, 0., 0.25}},
         {{0, 0, 0},
          {1, 0, 0},
          {0, 1, 0},
          {1, 1, 0},
          {0, 0, 1},
          {1, 0, 1},
          {0, 1, 1},
          {1, 1, 1}}},
        {"grid origin", Point3D{{1., -1., 0.}}, {{0, 0, 0}}},
        {"grid far corner", Point3D{{2.5, 1., 1.}}, {{2, 1, 3}}},
        {"outer face on inner edge", Point3D{{2.5, 0., 0.6}}, {{2, 0, 2}, {2, 1, 2}}},
        {"just outside within tolerance", Point3D{{2.5 + nudge, 0.5, 0.6}}, {{2, 1, 2}}},
        {"outside", Point3D{{2.5 + 1e-6, 0.5, 0.6}}, {}},
        {"far outside", Point3D{{0., 0., -3.}}, {}},
    };
    for (const auto& test : cases) {
        const auto cells = grid_.cells(test.point);
        EXPECT_EQ(std::vector<Cell>(cells.begin(), cells.end()), test.cells) << test.name;
    }
}

TEST_F(LightRegularGridTest, ClosestCellClampsToTheGrid) {
    EXPECT_EQ(grid_.closest_cell(Point3D{{1.2, -0.5, 0.1}}), (Cell{0, 0, 0}));
    // Each coordinate is clamped on its own. x = -5 lies before the grid and gives 0, y = 7 lies
    // beyond it and gives the last index 1, and z = 0.6 falls in cell 2, which spans 0.5 to 0.75.
    EXPECT_EQ(grid_.closest_cell(Point3D{{-5., 7., 0.6}}), (Cell{0, 1, 2}));
    EXPECT_EQ(grid_.closest_cell(Point3D{{1.5, 1., 1.}}), (Cell{1, 1, 3}));
}

// A zero cell count, a zero cell length, or a cell total of 100000 * 100000 must each throw.
TEST(LightRegularGrid, InvalidGridsThrow) {
    EXPECT_THROW((LightRegularGrid3D{Point3D{}, Cell{1, 0, 1}, {1., 1., 1.}}),
                 OpenOstraException);
    EXPECT_THROW((LightRegularGrid3D{Point3D{}, Cell{1, 1, 1}, {1., 0., 1.}}),
                 OpenOstraException);
    EXPECT_THROW((LightRegularGrid3D{Point3D{}, Cell{100000, 100000, 1}, {1., 1., 1.}}),
                 OpenOstraException);
}

// The box spans 10.5 along x, so it takes 11 cells of 10.5 / 11 each to keep every cell within the
// target length of 1. The span of 4 along y divides exactly into cells of length 1.
TEST(BuildGridFromBbox, CellsDivideTheBoxAtMostTargetLong) {
    const BoundingBox3D box{Point3D{{0., 0., 2.}}, Point3D{{10.5, 4., 2.}}};
    const auto grid =
        build_grid_from_bbox_target_length_and_maximum_cell_number(box, 1., 10000000);
    EXPECT_EQ(grid.origin(), box.min());
    EXPECT_EQ(grid.nb_cells_in_direction(0), 11u);
    EXPECT_EQ(grid.nb_cells_in_direction(1), 4u);
    // The flat axis gets one cell of the target length.
    EXPECT_EQ(grid.nb_cells_in_direction(2), 1u);
    EXPECT_DOUBLE_EQ(grid.cell_length_in_direction(0), 10.5 / 11);
    EXPECT_EQ(grid.cell_length_in_direction(1), 1.);
    EXPECT_EQ(grid.cell_length_in_direction(2), 1.);
    EXPECT_EQ(grid.cells(box.max()).size(), 1u);
}

TEST(BuildGridFromBbox, CellBudgetGrowsTheCells) {
    const BoundingBox3D box{Point3D{}, Point3D{{100., 50., 20.}}};
    // A target length of 0.01 would need far more cells than any of these budgets, so the cells
    // must grow. The grid must stay within the budget, hold at least an eighth of min(budget,
    // 1000) cells, and still end at the box's max corner.
    for (const index_t budget : {1u, 7u, 1000u, 12345u}) {
        const auto grid =
            build_grid_from_bbox_target_length_and_maximum_cell_number(box, 0.01, budget);
        EXPECT_LE(grid.nb_cells(), budget);
        // Not far below the budget either: the cells grow no more than needed.
        EXPECT_GE(8 * grid.nb_cells(), std::min(budget, 1000u));
        for (local_index_t d = 0; d < 3; ++d) {
            EXPECT_DOUBLE_EQ(grid.bounding_box().max()[d], box.max()[d]);
        }
    }
}

TEST(BuildGridFromBbox, InvalidRequestsThrow) {
    const BoundingBox3D box{Point3D{}, Point3D{{1., 1., 1.}}};
    EXPECT_THROW(build_grid_from_bbox_target_length_and_maximum_cell_number(
                     BoundingBox3D{}, 1., 10),
                 OpenOstraException);
    EXPECT_THROW(build_grid_from_bbox_target_length_and_maximum_cell_number(box, 0., 10),
                 OpenOstraException);
    EXPECT_THROW(build_grid_from_bbox_target_length_and_maximum_cell_number(box, 1., 0),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
