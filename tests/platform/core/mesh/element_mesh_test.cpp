#include "platform/core/mesh/element_mesh.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/edged_curve_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// A deactivated tetrahedron disappears from every query that starts at a
// vertex, from the edge and facet tables (an entry goes when its last user
// does), and from its neighbour's adjacency; a copy keeps the status, and
// deletion compacts it away.
TEST(ElementMeshTest, InactivePolyhedronLeavesQueriesTablesAndNeighbours) {
    auto solid = test::two_tetrahedra();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    builder->compute_polyhedron_adjacencies();
    solid->enable_edges();
    solid->enable_facets();
    builder->deactivate_polyhedron(1);

    EXPECT_FALSE(solid->is_polyhedron_active(1));
    EXPECT_EQ(solid->nb_inactive_elements(), 1u);
    EXPECT_EQ(solid->polyhedra_around_vertex(2), (PolyhedraAroundVertex{{0, 2}}));
    EXPECT_TRUE(solid->polyhedra_around_vertex(4).empty());
    EXPECT_EQ(solid->polyhedra_around_edge({1, 3}), (PolyhedraAroundEdge{0}));
    EXPECT_EQ(solid->polyhedra_from_facet_vertices({3, 1, 2}),
              (PolyhedronFacets{{0, 0}}));
    EXPECT_FALSE(solid->polyhedron_facet_edge_from_vertices({1, 4}));
    EXPECT_FALSE(solid->polyhedron_adjacent({0, 0}));
    EXPECT_FALSE(solid->edges().edge_from_vertices({1, 4}));
    EXPECT_TRUE(solid->edges().edge_from_vertices({1, 2}));
    EXPECT_FALSE(solid->facets().facet_from_vertices({2, 3, 4}));
    EXPECT_TRUE(solid->facets().facet_from_vertices({1, 2, 3}));
    EXPECT_TRUE(solid->is_vertex_on_border(1));

    auto copy = TetrahedralSolid<3>::create();
    TetrahedralSolidBuilder<3>::create(*copy)->copy(*solid);
    EXPECT_FALSE(copy->is_polyhedron_active(1));
    EXPECT_TRUE(copy->polyhedra_around_vertex(4).empty());

    // Vertex 4 is only used by the inactive tetrahedron: isolated, but not
    // deletable while that tetrahedron holds it.
    EXPECT_THROW(builder->delete_isolated_vertices(), OpenOstraException);
    const auto old_to_new = builder->delete_polyhedra({false, true});
    EXPECT_EQ(old_to_new, (std::vector<index_t>{0, NO_ID}));
    EXPECT_EQ(solid->nb_inactive_elements(), 0u);
    EXPECT_TRUE(solid->is_polyhedron_active(0));
    EXPECT_EQ(solid->edges().nb_edges(), 6u);
    EXPECT_EQ(solid->facets().nb_facets(), 4u);
    builder->delete_isolated_vertices();
    EXPECT_EQ(solid->nb_vertices(), 4u);
}

// A tetrahedron made after a deactivation, on the same facet, is the one
// adjacency and the facet table see.
TEST(ElementMeshTest, ReplacementTakesOverTheFacetEntryAndAdjacency) {
    auto solid = test::two_tetrahedra();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    builder->compute_polyhedron_adjacencies();
    solid->enable_facets();
    builder->deactivate_polyhedron(1);
    const auto created = builder->create_tetrahedron({1, 2, 3, 4});
    EXPECT_EQ(builder->compute_polyhedron_adjacencies({&created, 1}), 0u);
    EXPECT_EQ(solid->polyhedron_adjacent({0, 0}), created);
    EXPECT_EQ(solid->polyhedra_from_facet_vertices({1, 2, 3}).size(), 2u);
    EXPECT_TRUE(solid->facets().facet_from_vertices({2, 3, 4}));
    // A whole recomputation ignores the inactive one too.
    EXPECT_EQ(builder->compute_polyhedron_adjacencies(), 0u);
    EXPECT_EQ(solid->polyhedron_adjacent({0, 0}), created);
}

TEST(ElementMeshTest, InactivePolygonAndEdgeLeaveTheirVertexQueries) {
    auto surface = test::quadrangle_and_triangle();
    auto surface_builder = PolygonalSurfaceBuilder<3>::create(*surface);
    surface_builder->compute_polygon_adjacencies();
    surface->enable_edges();
    surface_builder->deactivate_polygon(1);
    EXPECT_EQ(surface->polygons_around_vertex(2), (PolygonsAroundVertex{{0, 2}}));
    EXPECT_FALSE(surface->polygon_edge_from_vertices({2, 1}));
    EXPECT_TRUE(surface->polygon_edge_from_vertices({1, 2}));
    EXPECT_EQ(surface->polygons_from_edge_vertices({1, 2}).size(), 1u);
    EXPECT_TRUE(surface->is_edge_on_border({0, 1}));
    EXPECT_FALSE(surface->edges().edge_from_vertices({1, 4}));

    auto curve = EdgedCurve<3>::create();
    auto curve_builder = EdgedCurveBuilder<3>::create(*curve);
    curve_builder->create_vertices(3);
    curve_builder->create_edge(0, 1);
    curve_builder->create_edge(1, 2);
    curve_builder->deactivate_edge(0);
    EXPECT_EQ(curve->edges_around_vertex(1), (EdgesAroundVertex{{1, 0}}));
    EXPECT_FALSE(curve->edge_from_vertices({0, 1}));
    EXPECT_EQ(curve_builder->delete_edges({true, false}),
              (std::vector<index_t>{NO_ID, 0}));
    EXPECT_EQ(curve->edges_around_vertex(1), (EdgesAroundVertex{{0, 0}}));
}

}  // namespace
}  // namespace ostra
