/*
 * Checks that singular_tetrahedra gives one flag per tetrahedron, expected true where one of that
 * tetrahedron's facets is marked true in the given bool facet attribute. Each case builds the same
 * three tetrahedra, marks its listed facets in a "marks" attribute that defaults to false, and
 * compares the whole flag vector.
 */
#include "frame_field/singular_tetrahedra.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/tetrahedral_solid_builder.h"

namespace ostra::detail {
namespace {

// Three tetrahedra in a row: 0 and 1 share the facet (1, 2, 3), 0 and 2 the
// facet (0, 1, 2); (2, 3, 4) is a border facet of tetrahedron 1 only.
struct SingularTetrahedraCase {
    // Each triple is looked up as a facet; the case written (3, 2, 1) expects the same flags as
    // the shared facet (1, 2, 3), so the lookup must not depend on vertex order.
    std::vector<std::array<index_t, 3>> marked_facets;
    std::vector<bool> expected;
};

class SingularTetrahedraTest : public testing::TestWithParam<SingularTetrahedraCase> {};

TEST_P(SingularTetrahedraTest, TetrahedraAroundMarkedFacets) {
    auto solid = TetrahedralSolid<3>::create();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    builder->create_point(Point<3>{{0, 0, 0}});
    builder->create_point(Point<3>{{1, 0, 0}});
    builder->create_point(Point<3>{{0, 1, 0}});
    builder->create_point(Point<3>{{0, 0, 1}});
    builder->create_point(Point<3>{{1, 1, 1}});
    builder->create_point(Point<3>{{0, 0, -1}});
    builder->create_tetrahedron({0, 1, 2, 3});
    builder->create_tetrahedron({1, 2, 3, 4});
    builder->create_tetrahedron({0, 1, 2, 5});
    builder->compute_polyhedron_adjacencies();
    solid->enable_facets();
    auto marks = solid->facets()
                     .facet_attribute_manager()
                     .find_or_create_attribute<VariableAttribute, bool>("marks", false);
    for (const auto& vertices : GetParam().marked_facets) {
        // value() is taken unchecked, so every listed triple must name a facet of the solid.
        marks->set_value(solid->facets()
                             .facet_from_vertices({vertices[0], vertices[1], vertices[2]})
                             .value(),
                         true);
    }
    EXPECT_EQ(singular_tetrahedra(*solid, *marks), GetParam().expected);
}

// In the last case, (0, 1, 2) flags tetrahedra 0 and 2 and (2, 3, 4) flags tetrahedron 1, so all
// three are set.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingularTetrahedraTest,
    testing::Values(SingularTetrahedraCase{{}, {false, false, false}},
                    SingularTetrahedraCase{{{3, 2, 1}}, {true, true, false}},
                    SingularTetrahedraCase{{{2, 3, 4}}, {false, true, false}},
                    SingularTetrahedraCase{{{0, 1, 2}, {2, 3, 4}}, {true, true, true}}));

}  // namespace
}  // namespace ostra::detail
