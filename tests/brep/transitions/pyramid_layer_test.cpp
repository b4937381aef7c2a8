#include "brep/transitions/pyramid_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/model/brep_builder.h"
#include "tests/brep/hexahedron_fixtures.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

enum class Diagonal { none, d02, d13 };

// A unit-cube hexahedron (vertices 0 to 7) with, on each facet that asks for
// it, two tetrahedra against it reaching an apex `apex_distance` outside the
// cube, along the given diagonal of the facet.
std::unique_ptr<HybridSolid<3>> hexahedron_with_tetrahedra(
    const std::array<Diagonal, 6>& facets, double apex_distance = 0.5) {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    const auto hexahedron = test::create_unit_cube(*builder);
    for (local_index_t facet = 0; facet < 6; ++facet) {
        if (facets[facet] == Diagonal::none) continue;
        const auto f = solid->polyhedron_facet_vertices({hexahedron, facet});
        const auto inward = *solid->polyhedron_facet_normal({hexahedron, facet});
        const auto apex = builder->create_point(
            solid->polyhedron_facet_barycenter({hexahedron, facet}) -
            inward * apex_distance);
        if (facets[facet] == Diagonal::d02) {
            builder->create_tetrahedron({f[0], f[2], f[1], apex});
            builder->create_tetrahedron({f[0], f[3], f[2], apex});
        } else {
            builder->create_tetrahedron({f[0], f[3], f[1], apex});
            builder->create_tetrahedron({f[1], f[3], f[2], apex});
        }
    }
    builder->compute_polyhedron_adjacencies();
    return solid;
}

double hexahedra_volume(const SolidMesh<3>& solid) {
    double volume = 0;
    for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
        if (solid.polyhedron_type(p) == CellType::hexahedron)
            volume += solid.polyhedron_volume(p);
    }
    return volume;
}

struct LayerCase {
    const char* name;
    std::array<Diagonal, 6> facets;
    index_t nb_tetrahedra;
    index_t nb_pyramids;
    // Border facets after the layer: the outer faces of the input tetrahedra
    // and the bases of the pyramids on the cube's free facets.
    index_t nb_border_facets;
};

TEST(PyramidLayerTest, SplitsHexahedraAgainstTetrahedraConformingly) {
    using enum Diagonal;
    const std::array<LayerCase, 4> cases{{
        {"one facet", {none, none, none, none, d02, none}, 4, 5, 4 + 5},
        {"other diagonal", {none, none, none, none, d13, none}, 4, 5, 4 + 5},
        {"all facets", {d02, d13, d02, d13, d02, d13}, 24, 0, 24},
        {"two facets", {d02, none, none, d13, none, none}, 8, 4, 8 + 4},
    }};
    for (const auto& layer_case : cases) {
        SCOPED_TRACE(layer_case.name);
        auto solid = hexahedron_with_tetrahedra(layer_case.facets);
        const auto volume_before = test::total_volume(*solid);
        const auto nb_vertices = solid->nb_vertices();

        internal::build_pyramid_layer(*solid);

        auto counts = test::counts_by_type(*solid);
        EXPECT_EQ(counts[CellType::hexahedron], 0u);
        EXPECT_EQ(counts[CellType::tetrahedron], layer_case.nb_tetrahedra);
        EXPECT_EQ(counts[CellType::pyramid], layer_case.nb_pyramids);
        EXPECT_EQ(solid->nb_vertices(), nb_vertices + 1);
        EXPECT_NEAR(test::total_volume(*solid), volume_before, 1e-12);
        EXPECT_EQ(test::nb_border_facets(*solid), layer_case.nb_border_facets);
    }
}

// The cube of hexahedron_with_tetrahedra with three tetrahedra against its
// bottom facet, around its diagonal 0-2: their ring of outer vertices runs
// from cube vertex 1 to cube vertex 3 through two points below the cube.
std::unique_ptr<HybridSolid<3>> hexahedron_on_three_tetrahedra() {
    auto solid = hexahedron_with_tetrahedra({});
    auto builder = HybridSolidBuilder<3>::create(*solid);
    const auto near_1 = builder->create_point(Point<3>{{0.8, 0.2, -0.6}});
    const auto near_3 = builder->create_point(Point<3>{{0.2, 0.8, -0.6}});
    builder->create_tetrahedron({0, 2, 1, near_1});
    builder->create_tetrahedron({0, 2, near_1, near_3});
    builder->create_tetrahedron({0, 2, near_3, 3});
    builder->compute_polyhedron_adjacencies();
    return solid;
}

struct RetilingCase {
    const char* name;
    std::unique_ptr<HybridSolid<3>> solid;
    index_t nb_hexahedra;
    index_t nb_pyramids;
    index_t nb_tetrahedra;
    index_t nb_new_vertices;
};

TEST(PyramidLayerTest, RetilesTetrahedraIntoPyramidsAndKeepsTheHexahedron) {
    using enum Diagonal;
    std::vector<RetilingCase> cases;
    cases.push_back({"two tetrahedra on one facet",
                     hexahedron_with_tetrahedra({none, none, none, none, d02, none}), 1,
                     1, 0, 0});
    cases.push_back({"two tetrahedra on every facet",
                     hexahedron_with_tetrahedra({d02, d13, d02, d13, d02, d13}), 1, 6, 0,
                     0});
    cases.push_back({"three tetrahedra", hexahedron_on_three_tetrahedra(), 1, 1, 2, 0});
    // The tetrahedra around the diagonal are too flat: the whole pit is
    // retiled around its inner vertex, moved down.
    cases.push_back({"pit", test::hexahedron_over_pit(), 1, 1, 4, 0});
    // Corners of 0.17: below the bar, but better than splitting the
    // hexahedron.
    cases.push_back(
        {"flat pyramid",
         hexahedron_with_tetrahedra({none, none, none, none, d02, none}, 0.12), 1, 1, 0,
         0});
    // A pyramid this flat is worse than splitting the hexahedron.
    cases.push_back(
        {"too flat a pyramid",
         hexahedron_with_tetrahedra({none, none, none, none, d02, none}, 0.05), 0, 5, 4,
         1});
    for (auto& retiling_case : cases) {
        SCOPED_TRACE(retiling_case.name);
        auto& solid = *retiling_case.solid;
        const auto volume_before = test::total_volume(solid);
        const auto nb_vertices = solid.nb_vertices();
        const auto nb_border_facets_before = test::nb_border_facets(solid);

        internal::build_pyramid_layer(solid, internal::PyramidLayerOptions::best());

        auto counts = test::counts_by_type(solid);
        EXPECT_EQ(counts[CellType::hexahedron], retiling_case.nb_hexahedra);
        EXPECT_EQ(counts[CellType::pyramid], retiling_case.nb_pyramids);
        EXPECT_EQ(counts[CellType::tetrahedron], retiling_case.nb_tetrahedra);
        EXPECT_EQ(solid.nb_vertices(), nb_vertices + retiling_case.nb_new_vertices);
        EXPECT_NEAR(test::total_volume(solid), volume_before, 1e-12);
        if (retiling_case.nb_hexahedra == 1) {
            // The outer faces stay; the cube's facets against tetrahedra
            // now meet pyramid bases instead of two triangles each.
            const auto nb_closed = retiling_case.nb_pyramids;
            EXPECT_EQ(test::nb_border_facets(solid),
                      nb_border_facets_before - 3 * nb_closed);
        }
    }
}

// The unit cube (vertices 0 to 7) on a column one unit deep filled from
// vertex 8, 0.05 under the cube's bottom facet: two tetrahedra on the facet's
// diagonal 0-2 (too flat for a pyramid), a pyramid on the column's bottom
// (vertices 9 to 12) and two tetrahedra on each side. No new apex fits under
// vertex 8, and the tetrahedra around it end on that pyramid.
std::unique_ptr<HybridSolid<3>> hexahedron_on_a_column() {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    test::create_unit_cube(*builder);
    builder->create_point(Point<3>{{0.5, 0.5, -0.05}});
    for (const auto& xy : std::array<std::array<double, 2>, 4>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}})
        builder->create_point(Point<3>{{xy[0], xy[1], -1.}});
    builder->create_pyramid({9, 10, 11, 12, 8});
    test::create_positive_tetrahedron(*solid, *builder, {0, 2, 1, 8});
    test::create_positive_tetrahedron(*solid, *builder, {0, 2, 3, 8});
    for (index_t side = 0; side < 4; ++side) {
        const auto next = (side + 1) % 4;
        test::create_positive_tetrahedron(*solid, *builder, {side, next, next + 9, 8});
        test::create_positive_tetrahedron(*solid, *builder, {side, next + 9, side + 9, 8});
    }
    builder->compute_polyhedron_adjacencies();
    return solid;
}

TEST(PyramidLayerTest, AVertexOverAFacetRisesToBecomeItsApex) {
    for (const auto move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "not moved");
        auto solid = hexahedron_on_a_column();
        auto options = internal::PyramidLayerOptions::best();
        options.move_ring_apexes = move;
        const auto volume_before = test::total_volume(*solid);
        const auto nb_vertices = solid->nb_vertices();

        internal::build_pyramid_layer(*solid, options);

        EXPECT_NEAR(test::total_volume(*solid), volume_before, 1e-12);
        auto counts = test::counts_by_type(*solid);
        EXPECT_EQ(counts[CellType::hexahedron], move ? 1u : 0u);
        // The cube's five free facets (or pyramid bases), the column's
        // bottom and its eight side triangles.
        EXPECT_EQ(test::nb_border_facets(*solid), 5u + 1u + 8u);
        if (!move) continue;
        EXPECT_EQ(counts[CellType::pyramid], 2u);
        EXPECT_EQ(counts[CellType::tetrahedron], 8u);
        EXPECT_EQ(solid->nb_vertices(), nb_vertices);
        // Vertex 8 went down to give the cube's pyramid its height.
        EXPECT_LT(solid->point(8).value(2), -0.2);
    }
}

// The unit cube (vertices 0 to 7) over a hexahedron `depth` deep hinged on
// its bottom edge 0-3: the lower one's top facet 0, 8, 9, 3 falls `degrees`
// away from the cube's bottom facet, and three tetrahedra fill the wedge
// between them; at 7 degrees, too thin for a pyramid on either facet.
std::unique_ptr<HybridSolid<3>> hexahedra_across_a_wedge(double degrees, double depth) {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    test::create_unit_cube(*builder);
    const auto drop = std::tan(degrees * M_PI / 180.);
    for (const auto& xyz : std::array<std::array<double, 3>, 6>{{{1, 0, -drop},
                                                                 {1, 1, -drop},
                                                                 {0, 0, -depth},
                                                                 {1, 0, -depth},
                                                                 {1, 1, -depth},
                                                                 {0, 1, -depth}}}) {
        builder->create_point(Point<3>{xyz});
    }
    builder->create_hexahedron({10, 11, 12, 13, 0, 8, 9, 3});
    for (const auto& t : std::array<std::array<index_t, 4>, 3>{
             {{0, 1, 8, 2}, {0, 8, 9, 2}, {0, 9, 3, 2}}}) {
        test::create_positive_tetrahedron(*solid, *builder, t);
    }
    builder->compute_polyhedron_adjacencies();
    return solid;
}

TEST(PyramidLayerTest, OneOfTwoHexahedraAcrossAThinWedgeIsKept) {
    auto without_room = internal::PyramidLayerOptions::best();
    without_room.split_to_make_room = false;
    const std::array<std::pair<const char*, internal::PyramidLayerOptions>, 2> cases{
        {{"both split", without_room},
         {"cube kept", internal::PyramidLayerOptions::best()}}};
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        auto solid = hexahedra_across_a_wedge(7, 0.5);
        const auto volume_before = test::total_volume(*solid);

        internal::build_pyramid_layer(*solid, options);

        EXPECT_NEAR(test::total_volume(*solid), volume_before, 1e-12);
        const auto kept = options.split_to_make_room;
        auto counts = test::counts_by_type(*solid);
        ASSERT_EQ(counts[CellType::hexahedron], kept ? 1u : 0u);
        // Conforming: the two hexahedra's free facets (as hexahedron
        // facets or pyramid bases) and the wedge's four outer triangles.
        EXPECT_EQ(test::nb_border_facets(*solid), 5u + 5u + 4u);
        if (!kept) continue;
        // The cube, the larger, was split first; the lower hexahedron then
        // found room in front of its facet.
        EXPECT_LT(hexahedra_volume(*solid), 0.5);
    }
}

TEST(PyramidLayerTest, TheLargerHexahedronClaimsSharedTetrahedraFirst) {
    // Across a 25 degree wedge, the cube (index 0) taken first leaves too
    // little room for a pyramid on the deep hexahedron under it; the deep one
    // taken first leaves room for both.
    struct OrderCase {
        const char* name;
        bool largest_first;
        double hexahedra_volume;
    };
    const auto deep_volume = 2 - std::tan(25. * M_PI / 180.) / 2;
    for (const auto& order_case : {OrderCase{"index order", false, 1},
                                   OrderCase{"largest first", true, 1 + deep_volume}}) {
        SCOPED_TRACE(order_case.name);
        auto solid = hexahedra_across_a_wedge(25, 2);
        auto options = internal::PyramidLayerOptions::best();
        options.split_to_make_room = false;
        // A wedge vertex that rises makes room for both in either order.
        options.move_ring_apexes = false;
        options.largest_first = order_case.largest_first;
        const auto volume_before = test::total_volume(*solid);

        internal::build_pyramid_layer(*solid, options);

        EXPECT_NEAR(hexahedra_volume(*solid), order_case.hexahedra_volume, 1e-12);
        EXPECT_NEAR(test::total_volume(*solid), volume_before, 1e-12);
        EXPECT_EQ(test::nb_border_facets(*solid), 5u + 5u + 4u);
    }
}

TEST(PyramidLayerTest, SplitsAFacetThatMeetsATetrahedronOnItsSecondTriangleOnly) {
    for (const auto diagonal : {Diagonal::d02, Diagonal::d13}) {
        SCOPED_TRACE(diagonal == Diagonal::d02 ? "diagonal 0-2" : "diagonal 1-3");
        auto solid =
            hexahedron_with_tetrahedra({Diagonal::none, Diagonal::none, Diagonal::none,
                                        Diagonal::none, diagonal, Diagonal::none});
        {
            // Keep only the tetrahedron on the triangle the diagonal's
            // first check does not ask for.
            std::vector<bool> to_delete(solid->nb_polyhedra(), false);
            to_delete[diagonal == Diagonal::d02 ? 1 : 2] = true;
            HybridSolidBuilder<3>::create(*solid)->delete_polyhedra(to_delete);
        }
        internal::build_pyramid_layer(*solid);

        auto counts = test::counts_by_type(*solid);
        EXPECT_EQ(counts[CellType::hexahedron], 0u);
        // The lone tetrahedron meets one of the two split the facet makes.
        EXPECT_EQ(counts[CellType::tetrahedron], 3u);
        EXPECT_EQ(test::nb_border_facets(*solid), 3u + 5u + 1u);
    }
}

TEST(PyramidLayerTest, BothDiagonalsMatchingTakesTheFirst) {
    auto solid =
        hexahedron_with_tetrahedra({Diagonal::none, Diagonal::none, Diagonal::none,
                                    Diagonal::none, Diagonal::d02, Diagonal::none});
    {
        // Overlapping tetrahedra on the other diagonal: only their triangles
        // against the cube matter here.
        auto builder = HybridSolidBuilder<3>::create(*solid);
        const auto apex = builder->create_point(Point<3>{{0.5, 0.5, -0.7}});
        builder->create_tetrahedron({0u, 3u, 1u, apex});
        builder->create_tetrahedron({1u, 3u, 2u, apex});
        builder->compute_polyhedron_adjacencies();
    }
    internal::build_pyramid_layer(*solid);
    // The diagonal 0-2 was taken: a new tetrahedron holds the cube's vertices
    // 0 and 2 and the barycentre, and none holds 1, 3 and the barycentre.
    const auto barycenter = solid->nb_vertices() - 1;
    bool diagonal_02 = false;
    bool diagonal_13 = false;
    for (index_t p = 0; p < solid->nb_polyhedra(); ++p) {
        if (solid->polyhedron_type(p) != CellType::tetrahedron) continue;
        const auto has = [&](index_t v) {
            return solid->vertex_in_polyhedron(p, v).has_value();
        };
        if (!has(barycenter)) continue;
        diagonal_02 |= has(0) && has(2);
        diagonal_13 |= has(1) && has(3);
    }
    EXPECT_TRUE(diagonal_02);
    EXPECT_FALSE(diagonal_13);
}

TEST(PyramidLayerTest, LeavesPureSolidsUnchanged) {
    auto hexahedra = hexahedron_with_tetrahedra({});
    internal::build_pyramid_layer(*hexahedra);
    EXPECT_EQ(hexahedra->nb_polyhedra(), 1u);
    EXPECT_EQ(hexahedra->polyhedron_type(0), CellType::hexahedron);

    auto tetrahedra = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*tetrahedra);
    builder->create_point(Point<3>{{0, 0, 0}});
    builder->create_point(Point<3>{{1, 0, 0}});
    builder->create_point(Point<3>{{0, 1, 0}});
    builder->create_point(Point<3>{{0, 0, 1}});
    builder->create_tetrahedron({0, 1, 2, 3});
    builder->compute_polyhedron_adjacencies();
    internal::build_pyramid_layer(*tetrahedra);
    EXPECT_EQ(tetrahedra->nb_polyhedra(), 1u);
    EXPECT_EQ(tetrahedra->nb_vertices(), 4u);
}

TEST(PyramidLayerTest, GivesEachBarycentreItsOwnUniqueVertex) {
    BRep model;
    BRepBuilder builder{model};
    const auto block_id = builder.add_block(HybridSolid<3>::type_name_static());
    builder.update_block_mesh(
        model.block(block_id),
        hexahedron_with_tetrahedra({Diagonal::d02, Diagonal::none, Diagonal::none,
                                    Diagonal::none, Diagonal::none, Diagonal::none}));
    const auto& block = model.block(block_id);
    const auto first = builder.create_unique_vertices(block.mesh().nb_vertices());
    for (index_t v = 0; v < block.mesh().nb_vertices(); ++v) {
        builder.set_unique_vertex({block.component_id(), v}, first + v);
    }
    const auto nb_unique_vertices = model.nb_unique_vertices();

    internal::build_pyramid_layer(model, builder);

    ASSERT_EQ(model.nb_unique_vertices(), nb_unique_vertices + 1);
    const auto barycenter = block.mesh().nb_vertices() - 1;
    const auto unique_vertex = model.unique_vertex({block.component_id(), barycenter});
    EXPECT_EQ(unique_vertex, nb_unique_vertices);
    EXPECT_EQ(model.component_mesh_vertices(unique_vertex).size(), 1u);
}

}  // namespace
}  // namespace ostra
