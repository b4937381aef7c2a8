#include "frame_field/cell_hexes.h"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "frame_field/frame_field_parameterization.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra::detail {
namespace {

using Corners = std::array<Point<3>, 4>;

Corners tetrahedron(const Point3D& origin, double size) {
    return {origin, origin + Point3D{{size, 0., 0.}}, origin + Point3D{{0., size, 0.}},
            origin + Point3D{{0., 0., size}}};
}

TEST(CellCandidates, CentresInsideOrWithinTheTolerance) {
    struct Case {
        Corners corners;
        std::vector<Point3D> expected;
    };
    // The face x + y + z = 1.4 + s lies at distance s / sqrt(3) from (0.5, 0.5,
    // 0.5): s = 0.05 sqrt(3) is exactly at the bound.
    const double at_bound = 1.5 - 0.05 * std::sqrt(3.);
    const std::vector<Case> cases{
        {tetrahedron(Point3D{{0.1, 0.1, 0.1}}, 0.3), {}},
        {tetrahedron(Point3D{{0.1, 0.1, 0.1}}, 2.), {Point3D{{0.5, 0.5, 0.5}}}},
        {tetrahedron(Point3D{}, at_bound), {Point3D{{0.5, 0.5, 0.5}}}},
        {tetrahedron(Point3D{}, at_bound - 1e-6), {}},
        // x-major, then y, then z.
        {tetrahedron(Point3D{{-0.1, -0.1, -0.1}}, 2.8),
         {Point3D{{0.5, 0.5, 0.5}}, Point3D{{0.5, 0.5, 1.5}}, Point3D{{0.5, 1.5, 0.5}},
          Point3D{{1.5, 0.5, 0.5}}}},
    };
    for (const auto& test_case : cases) {
        const auto centres = cell_candidates(test_case.corners);
        ASSERT_EQ(centres.size(), test_case.expected.size());
        for (std::size_t c = 0; c < centres.size(); ++c) {
            EXPECT_TRUE(centres[c].inexact_equal(test_case.expected[c])) << centres[c].string();
        }
    }
}

// Parameters from a broken parameterization end at once: non-finite ones, a
// flat tetrahedron across a huge box, and values beyond 2^53 where a unit
// step no longer changes a double.
TEST(CellCandidates, OddParametersGiveNoEndlessSearch) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // On the plane x = y.
    const Corners flat{Point3D{}, Point3D{{1e6, 1e6, 0.}}, Point3D{{0., 0., 1e6}},
                       Point3D{{1e6, 1e6, 1e6}}};
    for (const auto& corners :
         {tetrahedron(Point3D{{nan, 0., 0.}}, 2.), tetrahedron(Point3D{}, inf), flat}) {
        EXPECT_TRUE(cell_candidates(corners).empty());
    }
    const auto far = cell_candidates(tetrahedron(Point3D{{1e17, 1e17, 1e17}}, 64.));
    EXPECT_LE(far.size(), 64u * 64 * 64);
}

class CellHexesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }
};

// Identity frames, metric 0.5 on a two-block box of side 2 x 1 x 1: every
// lattice cell of spacing 0.5 gets a hexahedron on its eight lattice points,
// mapped to the block it lies in.
TEST_F(CellHexesTest, IdentityFramesGiveTheLatticeCells) {
    auto brep = create_tetrahedral_box_model({{2, 2, 2}, 2, 0.5, BoxInternalLine::none});
    FrameField field{brep};
    const ConstantMetric<3> metric{0.25};
    FrameFieldParameterization parameterization{field, metric};
    parameterization.compute_parameterization();
    const auto set = build_cell_hexes(field);
    const auto& hexes = *set.hexes;
    std::set<std::array<long, 3>> cells;
    const auto first_block = brep.blocks().begin()->id();
    for (index_t h = 0; h < hexes.nb_polyhedra(); ++h) {
        const auto base = hexes.point(hexes.polyhedron_vertex({h, 0}));
        for (local_index_t i = 0; i < 8; ++i) {
            const auto expected =
                base + Point3D{{i == 1 || i == 2 || i == 5 || i == 6 ? 0.25 : 0.,
                                i == 2 || i == 3 || i == 6 || i == 7 ? 0.25 : 0.,
                                i >= 4 ? 0.25 : 0.}};
            ASSERT_TRUE(hexes.point(hexes.polyhedron_vertex({h, i})).inexact_equal(expected))
                << h << " " << int{i};
        }
        const std::array<long, 3> cell{std::lround(base[0] / 0.25), std::lround(base[1] / 0.25),
                                       std::lround(base[2] / 0.25)};
        cells.insert(cell);
        const auto& blocks = set.hex_blocks.in_to_out(h);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks.front() == first_block, cell[0] < 4) << h;
    }
    EXPECT_EQ(cells.size(), 8u * 4u * 4u);
}

TEST_F(CellHexesTest, NoParameterizationGivesNoHexahedron) {
    auto brep = create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none});
    FrameField field{brep};
    const ConstantMetric<3> metric{0.5};
    FrameFieldParameterization parameterization{field, metric};
    EXPECT_EQ(build_cell_hexes(field).hexes->nb_polyhedra(), 0u);
}

}  // namespace
}  // namespace ostra::detail
