/*
 * Checks an edged curve and a point set through their builders. It covers vertex-to-edge links,
 * edge lookup by vertices, edge geometry, and how deleting edges or vertices renumbers edges,
 * attributes and links. A builder is attached to an existing mesh, and each deletion returns an
 * old-to-new index map with NO_ID for removed entries.
 */
#include "platform/core/mesh/edged_curve.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/point_set_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// A polyline 0 - 1 - 2 - 3 along x, plus the lone vertex 4.
std::unique_ptr<EdgedCurve<3>> polyline() {
    auto curve = EdgedCurve<3>::create();
    auto builder = EdgedCurveBuilder<3>::create(*curve);
    for (index_t v = 0; v < 5; ++v) builder->create_point(test::point(v, 0, 0));
    for (index_t v = 0; v < 3; ++v) builder->create_edge(v, v + 1);
    return curve;
}

TEST(EdgedCurveTest, EdgesAroundVerticesAndGeometry) {
    const auto curve = polyline();
    EXPECT_EQ(curve->type_name(), "EdgedCurve3D");
    // Each pair is {edge, local vertex}: vertex 1 is the end of edge 0 and the start of edge 1.
    EXPECT_EQ(curve->edges_around_vertex(1), (EdgesAroundVertex{{0, 1}, {1, 0}}));
    EXPECT_TRUE(curve->edges_around_vertex(4).empty());
    // Local vertex 1 of edge 2 is vertex 3.
    EXPECT_EQ(curve->edge_vertex({2, 1}), 3u);
    // Edge 1 runs 1 to 2, yet the reversed query {2, 1} finds it, so the lookup ignores order.
    EXPECT_EQ(curve->edge_from_vertices({2, 1}), 1u);
    EXPECT_FALSE(curve->edge_from_vertices({0, 2}));
    EXPECT_DOUBLE_EQ(curve->edge_length(2), 1.);
    EXPECT_EQ(curve->edge_barycenter(0), test::point(0.5, 0, 0));
    EXPECT_EQ(curve->bounding_box().max(), test::point(4, 0, 0));
}

TEST(EdgedCurveTest, DeletionRemapsEdgesLinksAndAttributes) {
    auto curve = polyline();
    auto builder = EdgedCurveBuilder<3>::create(*curve);
    auto ids = curve->edge_attribute_manager().find_or_create_attribute<VariableAttribute, int>("id", 0);
    for (index_t e = 0; e < 3; ++e) ids->set_value(e, static_cast<int>(e));
    // Removing edge 0 shifts edges 1 and 2 down to 0 and 1. The attribute values move with them,
    // so the new edge 0 carries id 1.
    EXPECT_EQ(builder->delete_edges({true, false, false}), (std::vector<index_t>{NO_ID, 0, 1}));
    EXPECT_EQ(ids->value(0), 1);
    EXPECT_EQ(curve->edges_around_vertex(2), (EdgesAroundVertex{{0, 1}, {1, 0}}));
    // Vertex 1 is still used by the new edge 0, so deleting it throws.
    EXPECT_THROW(builder->delete_vertices({false, true, false, false, false}), OpenOstraMeshException);
    // Only vertices 0 and 4 have no edge, so they go, and vertices 1, 2 and 3 become 0, 1 and 2.
    EXPECT_EQ(builder->delete_isolated_vertices(), (std::vector<index_t>{NO_ID, 0, 1, 2, NO_ID}));
    EXPECT_EQ(curve->edge_vertices(1), (std::array<index_t, 2>{1, 2}));
    // Edge 1, now (1, 2), becomes (1, 0). Vertex 0 gains it as local vertex 1, and vertex 2 loses
    // its only edge.
    builder->set_edge_vertex({1, 1}, 0);
    EXPECT_EQ(curve->edges_around_vertex(0), (EdgesAroundVertex{{0, 0}, {1, 1}}));
    EXPECT_TRUE(curve->edges_around_vertex(2).empty());
    // Only three vertices remain, so index 9 is rejected.
    EXPECT_THROW(builder->create_edge(0, 9), OpenOstraMeshException);
}

TEST(PointSetTest, PointsFollowVertexDeletion) {
    auto points = PointSet<3>::create();
    auto builder = PointSetBuilder<3>::create(*points);
    EXPECT_EQ(points->type_name(), "PointSet3D");
    builder->create_point(test::point(1, 2, 3));
    builder->create_point(test::point(4, 5, 6));
    // The identity map shows that neither point was removed.
    EXPECT_TRUE(builder->delete_isolated_vertices() == (std::vector<index_t>{0, 1}));
    builder->delete_vertices({true, false});
    EXPECT_EQ(points->nb_vertices(), 1u);
    // The second point moved to index 0 and kept its coordinates.
    EXPECT_EQ(points->point(0), test::point(4, 5, 6));
}

}  // namespace
}  // namespace ostra
