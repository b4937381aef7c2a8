/*
 * Tests the helpers that take the component mesh vertex lists of two, three or any number of
 * unique vertices. Within components of one type, they return every combination of mesh vertices
 * that picks one per unique vertex. Components missing any unique vertex give nothing. The first
 * test uses hand-built lists. The second reads the lists of a tetrahedral box.
 */
#include "platform/core/model/helpers/component_mesh_vertex_tuples.h"

#include <gtest/gtest.h>

#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

TEST(ComponentMeshVertexTuples, ComponentsHoldingEveryVertexGiveEveryTuple) {
    const ComponentID line0{ComponentType::line(), uuid{}};
    const ComponentID line1{ComponentType::line(), uuid{}};
    const ComponentID surface{ComponentType::surface(), uuid{}};
    // line1 holds the first unique vertex twice; surface lacks the third.
    const ComponentMeshVertices first{{line1, 4}, {surface, 0}, {line0, 1}, {line1, 9}};
    const ComponentMeshVertices second{{line0, 2}, {surface, 1}, {line1, 5}};
    const ComponentMeshVertices third{{line1, 6}, {line0, 3}};

    // line1 holds 4 and 9 for the first vertex and 5 for the second, giving {4, 5} and {9, 5}.
    // line0 gives {1, 2}. The surface is not a line, so it is filtered out.
    const auto pairs = component_mesh_vertex_pairs(first, second, ComponentType::line());
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs.begin()->first, line1.id());
    EXPECT_EQ(pairs.at(line1.id()),
              (std::vector<std::array<index_t, 2>>{{4, 5}, {9, 5}}));
    EXPECT_EQ(pairs.at(line0.id()), (std::vector<std::array<index_t, 2>>{{1, 2}}));

    // The surface lacks the third vertex, so the result is empty even though it holds the first
    // two.
    const auto triplets =
        component_mesh_vertex_triplets(first, second, third, ComponentType::surface());
    EXPECT_TRUE(triplets.empty());

    const std::vector<ComponentMeshVertices> lists{first, second, third};
    // The list-based form gives the same combinations for any count. Here line1's two choices for
    // the first vertex yield {4, 5, 6} and {9, 5, 6}.
    const auto generic = component_mesh_vertex_generic(lists, ComponentType::line());
    EXPECT_EQ(generic.at(line0.id()), (std::vector<std::vector<index_t>>{{1, 2, 3}}));
    EXPECT_EQ(generic.at(line1.id()),
              (std::vector<std::vector<index_t>>{{4, 5, 6}, {9, 5, 6}}));
    // No lists at all give an empty result.
    EXPECT_TRUE(component_mesh_vertex_generic({}, ComponentType::line()).empty());
}

TEST(ComponentMeshVertexTuples, BoxEdgeEndsAreSharedByItsLineSurfacesAndBlock) {
    const auto model =
        create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none});
    // Grid points (0, 0, 0) and (1, 0, 0), on the box edge along x at y = z = 0.
    const auto& first = model.component_mesh_vertices(0);
    const auto& second = model.component_mesh_vertices(1);
    // One line runs along the box edge. Two sides, y = 0 and z = 0, meet there, and one block
    // holds both points.
    EXPECT_EQ(component_mesh_vertex_pairs(first, second, ComponentType::line()).size(),
              1u);
    EXPECT_EQ(component_mesh_vertex_pairs(first, second, ComponentType::surface()).size(),
              2u);
    const auto blocks =
        component_mesh_vertex_pairs(first, second, ComponentType::block());
    ASSERT_EQ(blocks.size(), 1u);
    const auto& block = model.block(blocks.begin()->first);
    const auto [vertex0, vertex1] = blocks.begin()->second.at(0);
    // The pair's order follows the arguments: first vertex, then second.
    EXPECT_EQ(block.mesh().point(vertex0), (Point3D{{0., 0., 0.}}));
    EXPECT_EQ(block.mesh().point(vertex1), (Point3D{{1., 0., 0.}}));
    EXPECT_TRUE(
        component_mesh_vertex_pairs(first, second, ComponentType::corner()).empty());
}

}  // namespace
}  // namespace ostra
