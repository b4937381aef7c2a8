/*
 * Tests the helpers that link a BRep's unique vertices to its component mesh elements. These cover
 * the unique vertices of a polyhedron or of one of its facets, the line and surface edges joining
 * two unique vertices, and the surface polygons and block facets made of exactly a given vertex
 * set. The fixture builds one tetrahedral box per test. `grid` turns grid coordinates into unique
 * vertex ids so the cases can be named by position.
 */
#include "platform/core/model/helpers/component_mesh_elements.h"

#include <gtest/gtest.h>

#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// One block of 2 x 2 x 2 unit cells: grid point (i, j, k) is unique vertex
// i + 3 j + 9 k.
class ComponentMeshElements : public ::testing::Test {
protected:
    // For example, grid(1, 1, 0) is 4 and grid(2, 0, 0) is 2.
    static index_t grid(index_t i, index_t j, index_t k) { return i + 3 * j + 9 * k; }

    BRep model_{create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none})};
};

TEST_F(ComponentMeshElements, ElementUniqueVerticesFollowTheElementOrder) {
    const auto& block = *model_.blocks().begin();
    const auto& mesh = block.mesh();
    // One unique vertex per corner, in the polyhedron's own corner order, which the loop confirms
    // against the block's binding.
    const auto unique_vertices = polyhedron_unique_vertices(model_, block, 0);
    ASSERT_EQ(unique_vertices.size(), 4u);
    for (local_index_t corner = 0; corner < 4; ++corner) {
        const auto listed =
            model_.component_mesh_vertices(unique_vertices[corner], block.id());
        // `at(0)` throws if the block has no vertex bound to that unique vertex.
        EXPECT_EQ(listed.at(0), mesh.polyhedron_vertex({0, corner}));
    }
    // Facet 1 of polyhedron 0. Its unique vertices must follow the facet's vertex order, mapped
    // through `polyhedron_facet_vertex_id` to corners.
    const PolyhedronFacet facet{0, 1};
    const auto facet_vertices = polygon_unique_vertices(model_, block, facet);
    for (local_index_t position = 0; position < 3; ++position) {
        EXPECT_EQ(facet_vertices[position],
                  unique_vertices[mesh.polyhedron_facet_vertex_id({facet, position})]);
    }
}

TEST_F(ComponentMeshElements, LineAndSurfaceEdgesJoinTheTwoVertices) {
    // The pair is given in reverse, yet the edge is found. The start and end checks show the
    // result follows the edge's stored orientation, not the argument order.
    const auto line_edges =
        detail::line_component_mesh_edges(model_, {grid(1, 0, 0), grid(0, 0, 0)});
    ASSERT_EQ(line_edges.size(), 1u);
    const auto& line = model_.line(line_edges.begin()->first);
    ASSERT_EQ(line_edges.begin()->second.size(), 1u);
    const auto [start, end] = line.mesh().edge_vertices(line_edges.begin()->second[0]);
    EXPECT_EQ(model_.unique_vertex({line.component_id(), start}), grid(0, 0, 0));
    EXPECT_EQ(model_.unique_vertex({line.component_id(), end}), grid(1, 0, 0));
    // Both points lie on the line, but grid(1, 0, 0) sits between them, so no single edge joins
    // them.
    EXPECT_TRUE(detail::line_component_mesh_edges(model_, {grid(0, 0, 0), grid(2, 0, 0)})
                    .empty());

    // A diagonal of the z = 0 side, from its lowest to its highest corner.
    const auto diagonal =
        detail::surface_component_mesh_edges(model_, {grid(1, 1, 0), grid(0, 0, 0)});
    ASSERT_EQ(diagonal.size(), 1u);
    // Two entries are listed under the one surface that holds the diagonal.
    EXPECT_EQ(diagonal.begin()->second.size(), 2u);
    // The other diagonal of that side is not an edge of the triangulation.
    EXPECT_TRUE(
        detail::surface_component_mesh_edges(model_, {grid(1, 0, 0), grid(0, 1, 0)})
            .empty());
    // The cube's main diagonal runs through the block's inside, on no line.
    EXPECT_TRUE(detail::line_component_mesh_edges(model_, {grid(1, 1, 1), grid(0, 0, 0)})
                    .empty());
}

TEST_F(ComponentMeshElements, PolygonsAndFacetsWithExactlyTheVertices) {
    const std::vector<index_t> triangle{grid(1, 1, 0), grid(0, 0, 0), grid(1, 0, 0)};
    const auto polygons = detail::surface_component_mesh_polygons(model_, triangle);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons.begin()->second.size(), 1u);
    // Here the triangle also shows up as a facet of the block, and that facet lies on the block's
    // border.
    const auto found = component_mesh_polygons(model_, triangle);
    EXPECT_EQ(found.surface_polygons.begin()->second, polygons.begin()->second);
    ASSERT_EQ(found.block_facets.size(), 1u);
    const auto& block = model_.block(found.block_facets.begin()->first);
    ASSERT_EQ(found.block_facets.begin()->second.size(), 1u);
    EXPECT_TRUE(block.mesh().is_polyhedron_facet_on_border(
        found.block_facets.begin()->second[0]));

    // A facet inside the block: on no surface, listed for both its tetrahedra.
    const auto inner =
        component_mesh_polygons(model_, {grid(0, 0, 0), grid(1, 1, 1), grid(1, 0, 0)});
    EXPECT_TRUE(inner.surface_polygons.empty());
    ASSERT_EQ(inner.block_facets.size(), 1u);
    // An inner facet is shared by two tetrahedra, so it appears twice under the one block.
    EXPECT_EQ(inner.block_facets.begin()->second.size(), 2u);
    // Not a triangle of the mesh.
    EXPECT_TRUE(
        component_mesh_polygons(model_, {grid(0, 0, 0), grid(1, 0, 0), grid(0, 1, 0)})
            .surface_polygons.empty());
}

}  // namespace
}  // namespace ostra
