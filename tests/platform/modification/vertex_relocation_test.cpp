#include "platform/modification/vertex_relocation.h"

#include <gtest/gtest.h>

#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra {
namespace {

// Two blocks of 2 x 2 x 3 unit cells side by side along x, with a line
// along z inside the first; unique vertex i + 5 (j + 3 k) at (i, j, k).
TEST(VertexRelocation, ValidityKeepsFeaturesAndOrientation) {
    const auto model =
        create_tetrahedral_box_model({{2, 2, 3}, 2, 1., BoxInternalLine::along_z});
    const auto at = [](index_t i, index_t j, index_t k) { return i + 5 * (j + 3 * k); };
    const auto point = [](double x, double y, double z) { return Point<3>{{x, y, z}}; };
    struct Case {
        const char* what;
        index_t vertex;
        Point<3> point;
        bool valid;
    };
    const Case cases[] = {
        {"interior, a small step", at(3, 1, 1), point(3.2, 1.1, 0.9), true},
        {"interior, through its star", at(3, 1, 1), point(3, 1, 2.5), false},
        {"surface vertex within its surface", at(2, 1, 1), point(2, 1.2, 1.1), true},
        {"surface vertex off its surface", at(2, 1, 1), point(2.1, 1, 1), false},
        {"line vertex along its line", at(0, 0, 1), point(0, 0, 1.3), true},
        {"line vertex off its line", at(0, 0, 1), point(0, 0.1, 1), false},
        {"corner staying", at(0, 0, 0), point(0, 0, 0), true},
        {"corner moving", at(0, 0, 0), point(0, 0, 0.1), false},
        {"missing vertex", 10000, point(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_move_unique_vertex_valid(model, c.vertex, c.point), c.valid)
            << c.what;
    }
}

// The box [0, 3]^3 of unit cells, its x = 3 face's vertex (3, 1, 1) moved
// onto the middle of the cell diagonal from (3, 0, 1) to (3, 1, 2): the
// triangle of the three is degenerate and the tetrahedron on it flat. The
// vertex may leave them towards where it came from, not across the diagonal.
TEST(VertexRelocation, FromAFlatTriangleOnlyTowardsItsNeighboursFacing) {
    auto model = create_tetrahedral_box_model({{3, 3, 3}, 1, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const index_t vertex = 3 + 4 * (1 + 4 * 1);
    const auto [block, block_vertex] =
        model.component_mesh_vertices(vertex, ComponentType::block()).front();
    ASSERT_EQ(model.block(block.id()).mesh().point(block_vertex),
              (Point<3>{{3., 1., 1.}}));
    modifier.move_unique_vertex(vertex, Point<3>{{3., 0.5, 1.5}});
    EXPECT_TRUE(is_move_unique_vertex_valid(model, vertex, Point<3>{{3., 0.7, 1.3}}));
    EXPECT_FALSE(is_move_unique_vertex_valid(model, vertex, Point<3>{{3., 0.4, 1.6}}));
    EXPECT_FALSE(is_move_unique_vertex_valid(model, vertex, Point<3>{{3., 0.6, 1.6}}));
}

}  // namespace
}  // namespace ostra
