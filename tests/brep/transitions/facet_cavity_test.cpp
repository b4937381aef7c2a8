/*
 * Tests retile_facet_cavity on the hexahedron-over-pit solid, passing the cube's bottom facet with
 * the two pit tetrahedra that cover it. When it succeeds, the six pit tetrahedra go, vertex 8
 * becomes a lowered pyramid apex, and four tetrahedra join it to vertex 9. It must refuse when a
 * line edge, a surface triangle or a shared vertex is kept, or when the required pyramid quality
 * is too high to reach. bottom_facet rotates the facet's vertices so that the cavity receives them
 * in the order its tetrahedra expect.
 */
#include "brep/transitions/facet_cavity.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/brep/hexahedron_fixtures.h"

namespace ostra {
namespace {

// The cube's bottom facet as the pit's tetrahedra see it, rotated so that
// they meet along f0-f2.
internal::CoveredFacet bottom_facet(const HybridSolid<3>& solid) {
    // The first facet of hexahedron 0 whose vertices are all among 0 to 3 is the bottom one.
    for (local_index_t facet = 0; facet < 6; ++facet) {
        const auto v = solid.polyhedron_facet_vertices({0, facet});
        if (std::any_of(v.begin(), v.end(), [](index_t vertex) { return vertex > 3; }))
            continue;
        // Shifts by one when v[0] is 1 or 3, so f[0] is 0 or 2; for example v = {1, 2, 3, 0} gives
        // f = {2, 3, 0, 1}, whose diagonal f0-f2 is 2-0.
        const auto shift = v[0] == 0 || v[0] == 2 ? 0 : 1;
        const std::array<index_t, 4> f{v[shift], v[shift + 1], v[shift + 2],
                                       v[(shift + 3) % 4]};
        // Tetrahedron 1 holds cube vertex 1, tetrahedron 2 vertex 3.
        return {f, f[1] == 1 ? 1u : 2u, f[1] == 1 ? 2u : 1u};
    }
    // Reached only if no facet of the hexahedron uses vertices 0 to 3 alone; the default facet
    // makes the caller's checks fail.
    ADD_FAILURE() << "no bottom facet";
    return {};
}

TEST(FacetCavityTest, RetilesThePitAroundItsInnerVertex) {
    const auto solid = test::hexahedron_over_pit();
    const auto retiling =
        internal::retile_facet_cavity(*solid, bottom_facet(*solid), 0.2, {});
    ASSERT_TRUE(retiling);
    auto removed = retiling->removed_tetrahedra;
    // Sorted, so the check does not depend on the order of removal.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<index_t>{1, 2, 3, 4, 5, 6}));
    // Vertex 8 was swallowed: it becomes the apex, moved down, and each of
    // the pit's four outer triangles is joined to it.
    EXPECT_EQ(retiling->pyramid[4], 8u);
    ASSERT_TRUE(retiling->new_apex);
    // The apex must end up lower than z = -0.1.
    EXPECT_LT(retiling->new_apex->value(2), -0.1);
    EXPECT_GE(retiling->pyramid_quality, 0.2);
    ASSERT_EQ(retiling->tetrahedra.size(), 4u);
    // Each new tetrahedron holds both the apex 8 and the inner vertex 9.
    for (const auto& t : retiling->tetrahedra) {
        EXPECT_TRUE(std::count(t.begin(), t.end(), 8u) &&
                    std::count(t.begin(), t.end(), 9u));
    }
}

TEST(FacetCavityTest, KeepsFeaturesAndHeightLimits) {
    struct Case {
        const char* name;
        internal::KeptFeatures kept;
        double min_pyramid_quality;
    };
    const std::array<Case, 4> cases{{
        {"edge 8-9 of a line",
         {.edge = [](index_t a,
                     index_t b) { return (a == 8 && b == 9) || (a == 9 && b == 8); }},
         0.2},
        {"inner triangle of a surface",
         {.triangle =
              [](const std::array<index_t, 3>& t) {
                  // Matches only the triangle 8, 0, 1, in any order.
                  return std::count(t.begin(), t.end(), 8u) &&
                         std::count(t.begin(), t.end(), 0u) &&
                         std::count(t.begin(), t.end(), 1u);
              }},
         0.2},
        {"shared inner vertex", {.vertex = [](index_t v) { return v == 8; }}, 0.2},
        {"no pyramid that good fits", {}, 0.75},
    }};
    // A fresh solid per case, so that no case depends on another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto solid = test::hexahedron_over_pit();
        EXPECT_FALSE(internal::retile_facet_cavity(*solid, bottom_facet(*solid),
                                                   c.min_pyramid_quality, c.kept));
    }
}

}  // namespace
}  // namespace ostra
