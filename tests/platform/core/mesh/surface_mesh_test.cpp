/*
 * Checks polygonal and triangulated surfaces built from a quadrangle and a triangle that share
 * edge 1-2. The builder computes polygon adjacencies and edits polygons and vertices. The surface
 * answers queries about oriented edges, borders, vertex links, normals and area. Once enabled, the
 * edge table must follow polygon edits and deletions, and edge attributes must follow it. A
 * triangulated surface accepts only triangles on existing vertices.
 */
#include "platform/core/mesh/surface_mesh.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/mesh/triangulated_surface_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

TEST(SurfaceMeshTest, TypeNames) {
    EXPECT_EQ(TriangulatedSurface<3>::create()->type_name(), "TriangulatedSurface3D");
    EXPECT_EQ(PolygonalSurface<3>::type_name_static(), "PolygonalSurface3D");
}

TEST(SurfaceMeshTest, AdjacencyBorderAndEdgeQueries) {
    auto surface = test::quadrangle_and_triangle();
    auto builder = PolygonalSurfaceBuilder<3>::create(*surface);
    EXPECT_EQ(builder->compute_polygon_adjacencies(), 0u);
    // Quadrangle edge 1 runs 1 -> 2, triangle edge 2 runs 2 -> 1.
    EXPECT_EQ(surface->polygon_adjacent({0, 1}), 1u);
    // The shared edge runs in opposite directions in the two polygons, which is how edge 1 of the
    // quadrangle pairs with edge 2 of the triangle.
    EXPECT_EQ(surface->polygon_adjacent_edge({0, 1}), (PolygonEdge{1, 2}));
    EXPECT_TRUE(surface->is_edge_on_border({0, 0}));
    EXPECT_FALSE(surface->is_edge_on_border({1, 2}));
    EXPECT_TRUE(surface->is_vertex_on_border(1));

    // This lookup keeps direction: {1, 2} gives the quadrangle's edge and {2, 1} gives the
    // triangle's. The diagonal {0, 2} is no polygon edge. The plural lookup returns both sides
    // whatever the order.
    EXPECT_EQ(surface->polygon_edge_from_vertices({1, 2}), (PolygonEdge{0, 1}));
    EXPECT_EQ(surface->polygon_edge_from_vertices({2, 1}), (PolygonEdge{1, 2}));
    EXPECT_FALSE(surface->polygon_edge_from_vertices({0, 2}));
    EXPECT_EQ(surface->polygons_from_edge_vertices({2, 1}), (PolygonEdges{{0, 1}, {1, 2}}));
    // Edge 3 wraps from the last vertex 3 back to vertex 0.
    EXPECT_EQ(surface->polygon_edge_vertices({0, 3}), (std::array<index_t, 2>{3, 0}));
    EXPECT_EQ(surface->polygons_around_vertex(2), (PolygonsAroundVertex{{0, 2}, {1, 2}}));
}

TEST(SurfaceMeshTest, NormalsBarycenterAndArea) {
    auto surface = test::quadrangle_and_triangle();
    // The quadrangle is the unit square in z = 0, so its normal is +z, its area 1 and its
    // barycenter the centre.
    EXPECT_EQ(surface->polygon_normal(0), Vector<3>({0., 0., 1.}));
    EXPECT_EQ(surface->polygon_vertex_normal(1), Vector<3>({0., 0., 1.}));
    EXPECT_DOUBLE_EQ(surface->polygon_area(0), 1.);
    EXPECT_EQ(surface->polygon_barycenter(0), test::point(0.5, 0.5, 0));
    auto builder = PolygonalSurfaceBuilder<3>::create(*surface);
    const auto lone = builder->create_point(test::point(3, 3, 3));
    // A vertex with no polygon has no normal.
    EXPECT_FALSE(surface->polygon_vertex_normal(lone));
    // A degenerate triangle has no normal.
    const auto flat = builder->create_polygon(std::array<index_t, 3>{0, 1, 1});
    EXPECT_FALSE(surface->polygon_normal(flat));
}

TEST(SurfaceMeshTest, EdgeSharedByThreePolygonsIsNonManifold) {
    auto surface = test::quadrangle_and_triangle();
    auto builder = PolygonalSurfaceBuilder<3>::create(*surface);
    const auto above = builder->create_point(test::point(1, 0.5, 1));
    builder->create_polygon(std::array<index_t, 3>{1, 2, above});
    // Adding a third polygon on edge 1-2 makes the count 1 and unlinks the quadrangle's edge. A
    // recompute around polygon 2 alone reports it again.
    EXPECT_EQ(builder->compute_polygon_adjacencies(), 1u);
    EXPECT_FALSE(surface->polygon_adjacent({0, 1}));
    EXPECT_EQ(builder->compute_polygon_adjacencies(std::vector<index_t>{2}), 1u);
}

TEST(SurfaceMeshTest, EdgeTableFollowsCreationChangesAndDeletion) {
    auto surface = test::quadrangle_and_triangle();
    auto builder = PolygonalSurfaceBuilder<3>::create(*surface);
    builder->compute_polygon_adjacencies();
    surface->enable_edges();
    // The quadrangle's 4 edges and the triangle's 3 edges share one edge, giving 6.
    EXPECT_EQ(surface->edges().nb_edges(), 6u);
    const auto shared = surface->edges().edge_from_vertices({2, 1});
    ASSERT_TRUE(shared);
    auto lengths = surface->edges().edge_attribute_manager().find_or_create_attribute<VariableAttribute, double>(
        "length", 0.);
    lengths->set_value(*shared, 1.);

    const auto extra = builder->create_point(test::point(2, 2, 0));
    // Replacing the triangle's vertex 4 with extra removes edge {1, 4}, adds {1, extra}, and moves
    // the vertex link from 4 to extra.
    builder->set_polygon_vertex({1, 1}, extra);
    EXPECT_FALSE(surface->edges().edge_from_vertices({1, 4}));
    EXPECT_TRUE(surface->edges().edge_from_vertices({1, extra}));
    EXPECT_EQ(surface->polygons_around_vertex(4), PolygonsAroundVertex{});
    EXPECT_EQ(surface->polygons_around_vertex(extra), (PolygonsAroundVertex{{1, 1}}));

    auto ids = surface->polygon_attribute_manager().find_or_create_attribute<VariableAttribute, int>(
        "id", -1);
    ids->set_value(1, 7);
    // Deleting the quadrangle moves the triangle to slot 0 with its id 7. Its edge 2 becomes
    // border, the table drops to its 3 edges, and the length stored on the shared edge stays with
    // it.
    EXPECT_EQ(builder->delete_polygons({true, false}), (std::vector<index_t>{NO_ID, 0}));
    EXPECT_EQ(surface->nb_polygons(), 1u);
    EXPECT_EQ(ids->value(0), 7);
    EXPECT_EQ(surface->polygon_vertices(0), (std::vector<index_t>{1, extra, 2}));
    EXPECT_TRUE(surface->is_edge_on_border({0, 2}));
    EXPECT_EQ(surface->edges().nb_edges(), 3u);
    const auto still_shared = surface->edges().edge_from_vertices({1, 2});
    ASSERT_TRUE(still_shared);
    EXPECT_EQ(lengths->value(*still_shared), 1.);

    // Vertices 0, 3 and 4 are unused and removed; 1, 2 and 5 become 0, 1 and 2. The polygon and
    // the edge table are renumbered to match.
    EXPECT_EQ(builder->delete_isolated_vertices(),
              (std::vector<index_t>{NO_ID, 0, 1, NO_ID, NO_ID, 2}));
    EXPECT_EQ(surface->polygon_vertices(0), (std::vector<index_t>{0, 2, 1}));
    EXPECT_TRUE(surface->edges().edge_from_vertices({2, 0}));
}

TEST(SurfaceMeshTest, TriangulatedSurfaceTakesTrianglesOnly) {
    auto surface = TriangulatedSurface<3>::create();
    auto builder = TriangulatedSurfaceBuilder<3>::create(*surface);
    builder->create_vertices(4);
    // A quadrangle throws even through create_polygon, and so does vertex 4, which does not exist
    // among the 4 vertices created.
    EXPECT_THROW(builder->create_polygon(std::array<index_t, 4>{0, 1, 2, 3}), OpenOstraMeshException);
    EXPECT_THROW(builder->create_triangle({0, 1, 4}), OpenOstraMeshException);
    builder->create_triangle({0, 1, 2});
    builder->create_triangle({0, 2, 3});
    builder->compute_polygon_adjacencies();
    // The triangles share edge 0-2, as edge 2 of the first (2 to 0) and edge 0 of the second (0 to
    // 2).
    EXPECT_EQ(surface->polygon_adjacent({0, 2}), 1u);
    EXPECT_EQ(surface->polygon_adjacent({1, 0}), 0u);
}

}  // namespace
}  // namespace ostra
