#include "brep/combining/tetrahedra_hex_combining.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "brep/transitions/pyramid_layer.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "tests/brep/hexahedron_fixtures.h"
#include "tests/brep/hybrid_block_fixture.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// What stands against the cube's facet at x = 1 (corners 1, 5, 6, 2).
enum class RightSide {
    // Two tetrahedra, as on the other facets.
    tetrahedra,
    // A unit hexahedron on the whole facet.
    hexahedron,
    // A hexahedron on the facet's triangle 1-2-6 whose fourth corner is not
    // 5 but a vertex 0.2 beyond it, a flat-ish tetrahedron filling the wedge
    // between: its quadrangle would half-face the cube's.
    skewed_hexahedron,
    // Two tetrahedra, and a unit hexahedron below them meeting the cube on
    // its edge 1-2 only: the pyramids on both would compete for the
    // tetrahedra there.
    hexahedron_on_edge
};

// The unit cube of create_unit_cube (vertices 0 to 7) cut into the six
// tetrahedra around its diagonal 0-6, with on each facet two tetrahedra
// reaching an apex half a unit outside, or on the facet at x = 1 what
// `right` says. `top` is where vertex 6 stands.
std::unique_ptr<HybridSolid<3>> tetrahedral_cube(RightSide right,
                                                 const Point<3>& top = Point<3>{{1, 1, 1}}) {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    const auto cube = test::create_unit_cube(*builder);
    builder->set_point(6, top);
    std::vector<std::array<index_t, 3>> facet_triangles;
    std::vector<Point<3>> apexes;
    for (local_index_t facet = 0; facet < 6; ++facet) {
        const auto f = solid->polyhedron_facet_vertices({cube, facet});
        const auto outward = -*solid->polyhedron_facet_normal({cube, facet});
        const auto apex = solid->polyhedron_facet_barycenter({cube, facet}) + outward * 0.5;
        // The diagonal through 0 or 6, the one the inner tetrahedra use.
        const bool through_first = f[0] == 0 || f[0] == 6 || f[2] == 0 || f[2] == 6;
        if (through_first) {
            facet_triangles.push_back({f[0], f[1], f[2]});
            facet_triangles.push_back({f[0], f[2], f[3]});
        } else {
            facet_triangles.push_back({f[0], f[1], f[3]});
            facet_triangles.push_back({f[1], f[2], f[3]});
        }
        apexes.push_back(apex);
        apexes.push_back(apex);
    }
    builder->delete_polyhedra({true});
    for (const auto& [a, b] : std::array<std::array<index_t, 2>, 6>{
             {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}}})
        test::create_positive_tetrahedron(*solid, *builder, {0, a, b, 6});
    const auto right_facet = 3;
    std::map<local_index_t, index_t> apex_vertices;
    for (std::size_t t = 0; t < facet_triangles.size(); ++t) {
        const auto facet = static_cast<local_index_t>(t / 2);
        const bool right_tetrahedra =
            right == RightSide::tetrahedra || right == RightSide::hexahedron_on_edge;
        if (facet == right_facet && !right_tetrahedra) continue;
        if (!apex_vertices.contains(facet))
            apex_vertices[facet] = builder->create_point(apexes[t]);
        const auto& triangle = facet_triangles[t];
        test::create_positive_tetrahedron(
            *solid, *builder, {triangle[0], triangle[1], triangle[2], apex_vertices[facet]});
    }
    const auto far = [&](double x, double y, double z) {
        return builder->create_point(Point<3>{{x, y, z}});
    };
    if (right == RightSide::hexahedron_on_edge) {
        builder->create_hexahedron({far(1, 0, -1), far(2, 0, -1), far(2, 1, -1),
                                    far(1, 1, -1), 1, far(2, 0, 0), far(2, 1, 0), 2});
    } else if (right != RightSide::tetrahedra) {
        const auto v8 = far(2, 0, 0);
        const auto v9 = far(2, 1, 0);
        const auto v10 = far(2, 0, 1);
        const auto v11 = far(2, 1, 1);
        auto near_5 = index_t{5};
        if (right == RightSide::skewed_hexahedron) {
            near_5 = far(1.2, 0, 1);
            test::create_positive_tetrahedron(*solid, *builder, {1, 6, 5, near_5});
        }
        builder->create_hexahedron({1, v8, v9, 2, near_5, v10, v11, 6});
    }
    builder->compute_polyhedron_adjacencies();
    return solid;
}

struct CombiningCase {
    const char* name;
    std::unique_ptr<HybridSolid<3>> solid;
    index_t nb_built;
    // Border facets the pyramid layer leaves, less those before: a facet
    // shared with a hexahedron was one quadrangle and two triangles.
    int border_change;
};

// Only the cube has its facets against tetrahedra or a hexahedron's same
// facet: the groups of two tetrahedra on its facets hold no hexahedron, and
// none with a facet on the solid's border is taken. A hexahedron built
// before is met on a whole facet or not at all.
TEST(TetrahedraHexCombiningTest, BuildsTheHexahedraTetrahedraHoldAndKeepsConformity) {
    std::vector<CombiningCase> cases;
    cases.push_back({"among tetrahedra", tetrahedral_cube(RightSide::tetrahedra), 1, 0});
    cases.push_back(
        {"against a hexahedron's facet", tetrahedral_cube(RightSide::hexahedron), 1, -3});
    cases.push_back({"against half a hexahedron's facet",
                     tetrahedral_cube(RightSide::skewed_hexahedron), 0, 0});
    cases.push_back(
        {"next to a hexahedron", tetrahedral_cube(RightSide::hexahedron_on_edge), 0, 0});
    // Corner 6 pulled in along the diagonal dents the cube: a scaled
    // Jacobian of 0.18 there.
    cases.push_back({"dented",
                     tetrahedral_cube(RightSide::tetrahedra, Point<3>{{0.7, 0.7, 0.7}}),
                     0, 0});
    for (auto& combining_case : cases) {
        SCOPED_TRACE(combining_case.name);
        auto& solid = *combining_case.solid;
        const auto volume = test::total_volume(solid);
        const auto nb_hexahedra = test::counts_by_type(solid)[CellType::hexahedron];
        const auto nb_border_facets = test::nb_border_facets(solid);

        EXPECT_EQ(internal::combine_tetrahedra_into_hexes(solid, 0.5),
                  combining_case.nb_built);

        EXPECT_EQ(test::counts_by_type(solid)[CellType::hexahedron],
                  nb_hexahedra + combining_case.nb_built);
        EXPECT_NEAR(test::total_volume(solid), volume, 1e-12);
        if (combining_case.nb_built == 0) continue;
        // The new hexahedron's facets against tetrahedra are closed by
        // pyramids; the one against the hexahedron is shared with it.
        internal::build_pyramid_layer(solid, internal::PyramidLayerOptions::best());
        EXPECT_NEAR(test::total_volume(solid), volume, 1e-12);
        EXPECT_EQ(static_cast<int>(test::nb_border_facets(solid)),
                  static_cast<int>(nb_border_facets) + combining_case.border_change);
        EXPECT_EQ(test::counts_by_type(solid)[CellType::hexahedron],
                  nb_hexahedra + combining_case.nb_built);
    }
}

// A model of the unit cube cut into the six tetrahedra around its diagonal
// 0-6, its border one surface of twelve triangles.
class TetrahedraHexCombiningModelTest : public test::HybridBlockTest {
protected:
    void SetUp() override {
        build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
               {0, 1, 1}},
              {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6},
               {0, 5, 1, 6}});
        std::vector<std::array<index_t, 3>> border;
        for (index_t p = 0; p < mesh().nb_polyhedra(); ++p) {
            for (local_index_t f = 0; f < 4; ++f) {
                if (!mesh().is_polyhedron_facet_on_border({p, f})) continue;
                const auto v = mesh().polyhedron_facet_vertices({p, f});
                border.push_back({v[0], v[1], v[2]});
            }
        }
        add_surface(border);
    }

    index_t combine() {
        return internal::combine_tetrahedra_into_hexes(model_, builder_, 0.5, 0.5);
    }

    const SurfaceMesh<3>& surface_mesh() const {
        return model_.surfaces().begin()->mesh();
    }
};

TEST_F(TetrahedraHexCombiningModelTest, TheSurfaceTakesTheHexahedronsFacetsAsQuadrangles) {
    const auto volume_before = volume();

    EXPECT_EQ(combine(), 1u);

    EXPECT_EQ(test::counts_by_type(mesh())[CellType::hexahedron], 1u);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
    const auto& surface = surface_mesh();
    ASSERT_EQ(surface.nb_polygons(), 6u);
    for (index_t polygon = 0; polygon < 6; ++polygon) {
        EXPECT_EQ(surface.nb_polygon_vertices(polygon), 4u);
        // Each quadrangle meets four others.
        for (local_index_t e = 0; e < 4; ++e)
            EXPECT_TRUE(surface.polygon_adjacent({polygon, e})) << polygon;
    }
    // Each is a facet of the hexahedron, turning as the triangles did.
    index_t nb_matching = 0;
    for (local_index_t f = 0; f < 6; ++f) {
        const auto facet = mesh().polyhedron_facet_vertices({0, f});
        for (index_t polygon = 0; polygon < 6; ++polygon) {
            const auto vertices = surface.polygon_vertices(polygon);
            for (int shift = 0; shift < 4; ++shift) {
                bool same = true;
                for (int k = 0; k < 4; ++k) {
                    const auto unique = model_.unique_vertex(
                        {model_.surfaces().begin()->component_id(), vertices[(k + shift) % 4]});
                    same &= unique == facet[k];
                }
                nb_matching += same ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(nb_matching, 6u);
}

// The line would lose its edge 0-2, the diagonal of the cube's bottom facet.
TEST_F(TetrahedraHexCombiningModelTest, KeepsTheTetrahedraAroundALine) {
    add_line({0, 2});

    EXPECT_EQ(combine(), 0u);

    EXPECT_EQ(surface_mesh().nb_polygons(), 12u);
}

}  // namespace
}  // namespace ostra
