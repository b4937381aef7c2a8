#include "frame_field/hexes_filter.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "tests/frame_field/hex_set_fixture.h"

namespace ostra::detail {
namespace {

class HexesFilterTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }

    // Identity frames of unit length: a welding tolerance of 0.2.
    HexesFilterTest()
        : brep_(create_tetrahedral_box_model({{1, 1, 1}, 1, 1., BoxInternalLine::none})),
          field_(brep_) {}

    std::vector<Point3D> origins(const HexSet& set) const {
        std::vector<Point3D> result;
        for (index_t h = 0; h < set.hexes->nb_polyhedra(); ++h) {
            result.push_back(set.hexes->point(set.hexes->polyhedron_vertex({h, 0})));
        }
        return result;
    }

    BRep brep_;
    FrameField field_;
    const uuid block_{};
};

TEST_F(HexesFilterTest, WeldsNeighboursAndRemovesLaterDuplicates) {
    auto set = hex_set({{Point3D{}}, {Point3D{{1., 0., 0.}}}, {Point3D{{0.05, 0., 0.}}}},
                       block_);
    filter_hexes(field_, set);
    ASSERT_EQ(set.hexes->nb_polyhedra(), 2u);
    EXPECT_EQ(set.hexes->nb_vertices(), 12u);
    EXPECT_EQ(set.hexes->polyhedron_adjacent({0, 3}), std::optional<index_t>{1});
    EXPECT_EQ(origins(set), (std::vector<Point3D>{Point3D{}, Point3D{{1., 0., 0.}}}));
    for (index_t h = 0; h < 2; ++h) {
        EXPECT_EQ(set.hex_blocks.in_to_out(h), std::vector<uuid>{block_});
    }
}

TEST_F(HexesFilterTest, FaceAnglesDecideBadHexahedra) {
    struct Case {
        Vector3D y;
        bool bad;
    };
    // Cosine of the x-y face angle: 0.6 is kept, 0.61 is bad (integer
    // coordinates keep the 0.6 case exact at every corner).
    const double s = std::sqrt(1. - 0.61 * 0.61);
    for (const auto& [y, bad] :
         std::vector<Case>{{Vector3D{{0., 5., 0.}}, false},
                           {Vector3D{{3., 4., 0.}}, false},
                           {Vector3D{{0.61 * 5., s * 5., 0.}}, true}}) {
        const auto set = hex_set(
            {{Point3D{}, Vector3D{{5., 0., 0.}}, y, Vector3D{{0., 0., 5.}}}}, block_);
        EXPECT_EQ(is_bad_hex(*set.hexes, 0), bad) << y.string();
    }
    auto set = hex_set(
        {{Point3D{}},
         {Point3D{{3., 0., 0.}}, Vector3D{{1., 0., 0.}}, Vector3D{{0.61, s, 0.}}}},
        block_);
    filter_hexes(field_, set);
    EXPECT_EQ(origins(set), std::vector<Point3D>{Point3D{}});
}

TEST_F(HexesFilterTest, ScaledJacobianOfHexahedra) {
    struct Case {
        HexShape shape;
        double jacobian;
    };
    for (const auto& [shape, jacobian] : std::vector<Case>{
             {{Point3D{}}, 1.},
             {{Point3D{}, Vector3D{{2., 0., 0.}}}, 1.},
             {{Point3D{}, Vector3D{{1., 0., 0.}}, Vector3D{{0.8, 0.6, 0.}}}, 0.6},
             {{Point3D{}, Vector3D{{1., 0., 0.}}, Vector3D{{0., 1., 0.}},
               Vector3D{{0., 0., -1.}}},
              -1.},
             {{Point3D{}, Vector3D{{0., 0., 0.}}}, 0.}}) {
        const auto set = hex_set({shape}, block_);
        EXPECT_NEAR(hex_scaled_jacobian(*set.hexes, 0), jacobian, 1e-12)
            << shape.y.string();
    }
}

// With a smallest scaled Jacobian, a sheared hexahedron of valid shape stays
// although a face angle leaves the specified bounds; a flatter one goes.
TEST_F(HexesFilterTest, ScaledJacobianBoundInPlaceOfFaceAngles) {
    const std::vector<HexShape> shapes{
        {Point3D{}, Vector3D{{1., 0., 0.}}, Vector3D{{0.8, 0.6, 0.}}},
        {Point3D{{3., 0., 0.}}, Vector3D{{1., 0., 0.}}, Vector3D{{0.95, 0.3122, 0.}}}};
    auto specified = hex_set(shapes, block_);
    filter_hexes(field_, specified);
    EXPECT_EQ(specified.hexes->nb_polyhedra(), 0u);
    auto bounded = hex_set(shapes, block_);
    filter_hexes(field_, bounded, {.min_scaled_jacobian = 0.4});
    EXPECT_EQ(origins(bounded), std::vector<Point3D>{Point3D{}});
}

TEST_F(HexesFilterTest, WeldShareSetsTheWeldingTolerance) {
    for (const auto& [share, nb_vertices] :
         std::vector<std::pair<double, index_t>>{{0.2, 16}, {0.3, 12}}) {
        auto set = hex_set({{Point3D{}}, {Point3D{{1.25, 0., 0.}}}}, block_);
        filter_hexes(field_, set, {.weld_share = share});
        EXPECT_EQ(set.hexes->nb_polyhedra(), 2u) << share;
        EXPECT_EQ(set.hexes->nb_vertices(), nb_vertices) << share;
    }
}

TEST_F(HexesFilterTest, CrossingBorderFacetsRemoveOneHexahedronOfTheTwo) {
    auto set = hex_set({{Point3D{}}, {Point3D{{0.5, 0.5, 0.5}}}}, block_);
    filter_hexes(field_, set);
    EXPECT_EQ(set.hexes->nb_polyhedra(), 1u);
}

// One hexahedron crosses three others that are far apart: every crossing
// pair removes one of its two, unless, settling each crossing once, one of
// the two is already removed.
TEST_F(HexesFilterTest, SettlingEachCrossingOnceKeepsMore) {
    const std::vector<HexShape> star{{Point3D{{0.5, 0.5, 0.5}}, Vector3D{{3., 0., 0.}}},
                                     {Point3D{}},
                                     {Point3D{{1.5, 0., 0.}}},
                                     {Point3D{{3., 0., 0.}}}};
    auto specified = hex_set(star, block_);
    filter_hexes(field_, specified);
    auto settled = hex_set(star, block_);
    filter_hexes(field_, settled, {true});
    EXPECT_EQ(specified.hexes->nb_polyhedra(), 1u);
    EXPECT_EQ(origins(settled), (std::vector<Point3D>{Point3D{}, Point3D{{1.5, 0., 0.}},
                                                      Point3D{{3., 0., 0.}}}));
}

// A misfit crossing the last two of three welded cubes: settling each
// crossing once, the hexahedron with fewer kept face neighbours goes.
TEST_F(HexesFilterTest, SettlingACrossingRemovesTheMisfit) {
    const std::vector<HexShape> row{{Point3D{{1.3, 0.3, 0.3}}},
                                    {Point3D{}},
                                    {Point3D{{1., 0., 0.}}},
                                    {Point3D{{2., 0., 0.}}}};
    auto specified = hex_set(row, block_);
    filter_hexes(field_, specified);
    auto settled = hex_set(row, block_);
    filter_hexes(field_, settled, {true});
    EXPECT_EQ(origins(settled), (std::vector<Point3D>{Point3D{}, Point3D{{1., 0., 0.}},
                                                      Point3D{{2., 0., 0.}}}));
    // Every crossing pair removing its later hexahedron loses a cube instead.
    EXPECT_EQ(origins(specified),
              (std::vector<Point3D>{Point3D{}, Point3D{{1., 0., 0.}}}));
}

// The middle one of a row of three crosses both others, which do not cross
// each other: settled by count, it alone goes, as does the star's centre.
TEST_F(HexesFilterTest, SettlingByCountRemovesTheHexahedronCrossingMost) {
    const std::vector<HexShape> row{
        {Point3D{}}, {Point3D{{0.6, 0.1, 0.1}}}, {Point3D{{1.2, 0.2, 0.2}}}};
    const std::vector<HexShape> star{{Point3D{{0.5, 0.5, 0.5}}, Vector3D{{3., 0., 0.}}},
                                     {Point3D{}},
                                     {Point3D{{1.5, 0., 0.}}},
                                     {Point3D{{3., 0., 0.}}}};
    for (const auto& [shapes, kept] :
         std::vector<std::pair<std::vector<HexShape>, std::vector<Point3D>>>{
             {row, {Point3D{}, Point3D{{1.2, 0.2, 0.2}}}},
             {star, {Point3D{}, Point3D{{1.5, 0., 0.}}, Point3D{{3., 0., 0.}}}}}) {
        auto set = hex_set(shapes, block_);
        filter_hexes(field_, set, {.settle_crossings_by_count = true});
        EXPECT_EQ(origins(set), kept);
    }
}

// A small hexahedron crossing only the facet between two welded cubes of a
// 3 x 3 x 3 block, none of their border facets: found when all facets are
// checked, and, crossing two hexahedra, it goes.
TEST_F(HexesFilterTest, CheckingAllFacetsFindsCrossingsOfInnerFacets) {
    std::vector<HexShape> shapes;
    for (index_t i = 0; i < 27; ++i) {
        shapes.push_back({Point3D{{double(i % 3), double(i / 3 % 3), double(i / 9)}}});
    }
    const Point3D misfit{{1.8, 1.2, 1.2}};
    shapes.push_back({misfit, Vector3D{{0.4, 0., 0.}}, Vector3D{{0., 0.6, 0.}},
                      Vector3D{{0., 0., 0.6}}});
    auto border = hex_set(shapes, block_);
    filter_hexes(field_, border, {.settle_crossings_by_count = true});
    EXPECT_EQ(border.hexes->nb_polyhedra(), 28u);
    auto all = hex_set(shapes, block_);
    filter_hexes(field_, all,
                 {.settle_crossings_by_count = true, .check_all_facets = true});
    const auto kept = origins(all);
    EXPECT_EQ(kept.size(), 27u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), misfit), 0);
}

TEST_F(HexesFilterTest, ProtectedModeRemovesOnlyWhatCrossesAProtectedHexahedron) {
    // 0 and 1 cross (both protected), 2 and 3 cross (neither protected), 4
    // crosses protected 0.
    auto set = hex_set({{Point3D{}},
                        {Point3D{{0.5, 0.5, 0.5}}},
                        {Point3D{{10., 0., 0.}}},
                        {Point3D{{10.5, 0.5, 0.5}}},
                        {Point3D{{-0.5, -0.5, -0.5}}}},
                       block_);
    filter_hexes_against(field_, set, {0, 1});
    EXPECT_EQ(origins(set),
              (std::vector<Point3D>{Point3D{}, Point3D{{0.5, 0.5, 0.5}},
                                    Point3D{{10., 0., 0.}}, Point3D{{10.5, 0.5, 0.5}}}));
}

// Corner 2 (origin + x + y) of the folded hexahedron lands within the
// welding tolerance of its corner 0: welded, it is no hexahedron any more,
// whichever mode runs (the protected one checks no shape otherwise).
TEST_F(HexesFilterTest, AHexahedronWhoseCornersWeldTogetherGoes) {
    const HexShape folded{Point3D{{5., 0., 0.}}, Vector3D{{1., 0., 0.}},
                          Vector3D{{-0.95, 0.1, 0.}}};
    auto full = hex_set({{Point3D{}}, folded}, block_);
    filter_hexes(field_, full);
    EXPECT_EQ(origins(full), std::vector<Point3D>{Point3D{}});
    auto against = hex_set({{Point3D{}}, folded}, block_);
    filter_hexes_against(field_, against, {0});
    EXPECT_EQ(origins(against), std::vector<Point3D>{Point3D{}});
}

// A neighbour of the unit cube, sheared so that three of its corners on the
// shared side weld onto the cube's (within the tolerance of 0.2) but the
// fourth stays 0.21 away: the two share three corners but no facet, which no
// conforming mesh holds, yet no facets cross. Settling folded pairs, one
// goes; otherwise both stay.
TEST_F(HexesFilterTest, HexahedraSharingThreeCornersButNoFacetAreAFoldedPair) {
    const HexShape folded{Point3D{{1.02, 0.05, 0.05}}, Vector3D{{1., 0., 0.}},
                          Vector3D{{0., 1., 0.1}}, Vector3D{{0., 0.1, 1.}}};
    for (const bool settle : {false, true}) {
        auto set = hex_set({{Point3D{}}, folded}, block_);
        filter_hexes(field_, set,
                     {.settle_crossings_by_count = true,
                      .settle_folded_pairs = settle,
                      .min_scaled_jacobian = 0.1});
        EXPECT_EQ(set.hexes->nb_polyhedra(), settle ? 1u : 2u) << settle;
    }
}

}  // namespace
}  // namespace ostra::detail
