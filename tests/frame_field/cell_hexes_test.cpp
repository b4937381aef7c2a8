#include "frame_field/cell_hexes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "frame_field/frame_field_parameterization.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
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
            EXPECT_TRUE(centres[c].inexact_equal(test_case.expected[c]))
                << centres[c].string();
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

    // Two blocks of side 1 along x, tetrahedra of 0.5, lattice of 0.25.
    CellHexesTest()
        : brep_(create_tetrahedral_box_model({{2, 2, 2}, 2, 0.5, BoxInternalLine::none})),
          field_(brep_) {}

    using Cell = std::array<long, 3>;

    // The lattice cell of every hexahedron, by block (true: the first one),
    // each checked to have its eight vertices on the cell's corners.
    std::map<Cell, std::vector<bool>> lattice_cells(const HexSet& set) const {
        const auto& hexes = *set.hexes;
        const auto first_block = brep_.blocks().begin()->id();
        std::map<Cell, std::vector<bool>> cells;
        for (index_t h = 0; h < hexes.nb_polyhedra(); ++h) {
            std::set<Cell> corners;
            for (const auto vertex : hexes.polyhedron_vertices(h)) {
                const auto& point = hexes.point(vertex);
                corners.insert({std::lround(point[0] / 0.25),
                                std::lround(point[1] / 0.25),
                                std::lround(point[2] / 0.25)});
                for (local_index_t k = 0; k < 3; ++k) {
                    EXPECT_NEAR(point[k] / 0.25, std::round(point[k] / 0.25), 1e-9) << h;
                }
            }
            const auto low = *corners.begin();
            EXPECT_EQ(corners.size(), 8u) << h;
            EXPECT_EQ(*corners.rbegin(), (Cell{low[0] + 1, low[1] + 1, low[2] + 1})) << h;
            EXPECT_GT(hexes.polyhedron_volume(h), 0.) << h;
            const auto& blocks = set.hex_blocks.in_to_out(h);
            EXPECT_EQ(blocks.size(), 1u);
            cells[low].push_back(blocks.front() == first_block);
        }
        return cells;
    }

    index_t vertex_at(const Point3D& point) const {
        for (index_t v = 0; v < field_.solid().nb_vertices(); ++v) {
            if (field_.solid().point(v).inexact_equal(point)) return v;
        }
        return NO_ID;
    }

    BRep brep_;
    FrameField field_;
    const ConstantMetric<3> metric_{0.25};
};

// Every lattice cell of spacing 0.25 gets a hexahedron on its eight lattice
// points, mapped to the block it lies in; also when the frames of most
// vertices name the same axes in another order (quarter turns about z and
// about x), so that charts meet through 90° matchings.
TEST_F(CellHexesTest, LatticeCellsAlsoAcrossQuarterTurnedCharts) {
    const Frame3D about_z{
        {Vector3D{{0., 1., 0.}}, Vector3D{{-1., 0., 0.}}, Vector3D{{0., 0., 1.}}}};
    const Frame3D about_x{
        {Vector3D{{1., 0., 0.}}, Vector3D{{0., 0., 1.}}, Vector3D{{0., -1., 0.}}}};
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        if (turned) {
            for (index_t v = 0; v < field_.solid().nb_vertices(); ++v) {
                if (v % 3 == 1) field_.set_frame(v, about_z);
                if (v % 3 == 2) field_.set_frame(v, about_x);
            }
        }
        FrameFieldParameterization parameterization{field_, metric_};
        parameterization.compute_parameterization();
        const auto cells = lattice_cells(build_cell_hexes(field_));
        EXPECT_EQ(cells.size(), 8u * 4u * 4u);
        for (const auto& [cell, in_first_block] : cells) {
            for (const bool first : in_first_block) EXPECT_EQ(first, cell[0] < 4);
        }
    }
}

// Two tetrahedra of the second block that touch the first block only at the
// vertex (1, 0, 0) share a singular facet. The first block's cells there
// reach the second block's tetrahedra across the interface, which neither
// extend the search nor so meet the singular ones: all 64 remain. In the
// second block the cell at that vertex has non-singular start tetrahedra,
// but its search meets the singular ones: it is dropped; far cells stay.
TEST_F(CellHexesTest, SearchStopsAtSingularNeighboursAndAtOtherBlocks) {
    FrameFieldParameterization parameterization{field_, metric_};
    parameterization.compute_parameterization();
    const auto& solid = field_.solid();
    const auto facet = solid.facets()
                           .facet_from_vertices({vertex_at(Point3D{{1., 0., 0.}}),
                                                 vertex_at(Point3D{{1.5, 0., 0.}}),
                                                 vertex_at(Point3D{{1.5, 0.5, 0.5}})})
                           .value();
    solid.facets()
        .facet_attribute_manager()
        .find_attribute<VariableAttribute, bool>(
            FrameFieldParameterization::singularities_attribute_name)
        ->set_value(facet, true);

    const auto cells = lattice_cells(build_cell_hexes(field_));
    index_t nb_first = 0, nb_second = 0;
    for (const auto& [cell, in_first_block] : cells)
        (cell[0] < 4 ? nb_first : nb_second)++;
    EXPECT_EQ(nb_first, 64u);
    EXPECT_LT(nb_second, 64u);
    EXPECT_FALSE(cells.contains(Cell{4, 0, 0}));
    EXPECT_TRUE(cells.contains(Cell{7, 3, 3}));

    // With a singular margin, cells that only graze the singular tetrahedra
    // are built too, still on the lattice.
    const auto with_margin = lattice_cells(build_cell_hexes(field_, {0.1, 0.45}));
    EXPECT_GT(with_margin.size(), cells.size());
    for (const auto& [cell, blocks] : cells) EXPECT_TRUE(with_margin.contains(cell));
}

// Charts shifted by a fifth of a cell along x: the first cell of each block
// along x reaches 0.2 past the block's face at its low x (x = 0 and the
// interface x = 1), the cell search keeping within its block. With a corner
// reach of 0.25 those cells are built too, their corners snapped onto the
// face. The chord rule keeps them on the planar faces; once the face x = 0
// bulges out at its centre, the cells whose outer faces would cut across
// the bulge are dropped, and no other.
TEST_F(CellHexesTest, CornerReachBuildsCellsAgainstTheBoundary) {
    FrameFieldParameterization parameterization{field_, metric_};
    parameterization.compute_parameterization();
    const auto& solid = field_.solid();
    const auto corners =
        solid.polyhedron_attribute_manager()
            .find_attribute<VariableAttribute,
                            FrameFieldParameterization::CornerParameters>(
                FrameFieldParameterization::corners_attribute_name);
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
        auto shifted = corners->value(t);
        for (auto& point : shifted) point += Point3D{{0.2, 0., 0.}};
        corners->set_value(t, shifted);
    }
    const auto lowest_x = [](const HexSet& set) {
        double lowest = 1.;
        for (index_t v = 0; v < set.hexes->nb_vertices(); ++v) {
            lowest = std::min(lowest, set.hexes->point(v)[0]);
        }
        return lowest;
    };
    const auto specified = build_cell_hexes(field_);
    EXPECT_EQ(specified.hexes->nb_polyhedra(), 6u * 4u * 4u);
    EXPECT_NEAR(lowest_x(specified), 0.2, 1e-9);
    const CellHexOptions reach{.corner_reach = 0.25};
    const auto reaching = build_cell_hexes(field_, reach);
    EXPECT_EQ(reaching.hexes->nb_polyhedra(), 8u * 4u * 4u);
    EXPECT_NEAR(lowest_x(reaching), 0., 1e-9);
    const CellHexOptions chord{.corner_reach = 0.25, .reach_chord_share = 0.03};
    const auto with_chord = build_cell_hexes(field_, chord);
    EXPECT_EQ(with_chord.hexes->nb_polyhedra(), 8u * 4u * 4u);
    EXPECT_NEAR(lowest_x(with_chord), 0., 1e-9);

    // The solid's geometry moved under the charts, as a curved boundary meshed
    // coarsely would lie under them.
    TetrahedralSolidBuilder<3>::create(const_cast<TetrahedralSolid<3>&>(solid))
        ->set_point(vertex_at(Point3D{{0., 0.5, 0.5}}), Point3D{{-0.1, 0.5, 0.5}});
    const auto kept = build_cell_hexes(field_, chord);
    const auto& hexes = *kept.hexes;
    index_t nb_away = 0;
    for (index_t h = 0; h < hexes.nb_polyhedra(); ++h) {
        const auto vertices = hexes.polyhedron_vertices(h);
        nb_away += std::all_of(vertices.begin(), vertices.end(),
                               [&](index_t v) { return hexes.point(v)[0] > 0.1; });
    }
    EXPECT_EQ(nb_away, 8u * 4u * 4u - 4u * 4u);
    EXPECT_LT(hexes.nb_polyhedra(), 8u * 4u * 4u);

    // Candidates are decided in parallel: on one thread, with cells both
    // dropped and built from several starts (half a cell merges neighbours),
    // the same hexahedra come in the same order.
    const CellHexOptions merging{
        .same_cell_share = 0.5, .corner_reach = 0.25, .reach_chord_share = 0.03};
    const auto points = [&](const HexSet& set) {
        std::vector<Point3D> result;
        for (index_t v = 0; v < set.hexes->nb_vertices(); ++v)
            result.push_back(set.hexes->point(v));
        return result;
    };
    const auto parallel = points(build_cell_hexes(field_, merging));
    EXPECT_FALSE(parallel.empty());
    const tbb::global_control one_thread{tbb::global_control::max_allowed_parallelism, 1};
    EXPECT_EQ(points(build_cell_hexes(field_, merging)), parallel);
}

TEST_F(CellHexesTest, NoParameterizationGivesNoHexahedron) {
    const FrameFieldParameterization parameterization{field_, metric_};
    EXPECT_EQ(build_cell_hexes(field_).hexes->nb_polyhedra(), 0u);
}

}  // namespace
}  // namespace ostra::detail
