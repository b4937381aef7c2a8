/*
 * Tests the split validity checks on a 2 x 2 x 2 box model. A tetrahedron split needs a point
 * strictly inside the tetrahedron. An edge, facet, triangle or line-edge split needs a point on
 * that element but off its boundary. A fresh fixture per test builds the model and reaches its
 * first block, its mesh as a tetrahedral solid, and vertex positions.
 */
#include "platform/modification/split_validity.h"

#include <gtest/gtest.h>

#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// Linear interpolation: t = 0 gives from and t = 1 gives to. Values outside [0, 1] leave the
// segment, so 1.5 lies half a segment past to.
Point<3> along(const Point<3>& from, const Point<3>& to, double t) {
    return from * (1. - t) + to * t;
}

class SplitValidity : public testing::Test {
protected:
    SplitValidity() : model_(create_tetrahedral_box_model({{2, 2, 2}, 2, 1., {}})) {}

    const Block3D& block() const { return *model_.blocks().begin(); }
    const TetrahedralSolid<3>& solid() const {
        // The reference dynamic_cast throws std::bad_cast if the block's mesh is not a
        // TetrahedralSolid<3>.
        return dynamic_cast<const TetrahedralSolid<3>&>(block().mesh());
    }
    Point<3> vertex(const PolyhedronVertex& v) const {
        return block().mesh().point(block().mesh().polyhedron_vertex(v));
    }

    BRep model_;
};

TEST_F(SplitValidity, TetrahedronSplitNeedsAPointStrictlyInside) {
    const auto& mesh = block().mesh();
    const auto barycenter = mesh.polyhedron_barycenter(0);
    const auto facet_barycenter = mesh.polyhedron_facet_barycenter({0, 1});
    const struct {
        Point<3> point;
        bool valid;
    } cases[] = {{barycenter, true},
                 // On a facet: a new tetrahedron is flat.
                 {facet_barycenter, false},
                 // At a vertex: three new tetrahedra are flat.
                 {vertex({0, 2}), false},
                 // Outside: a new tetrahedron is inverted.
                 {along(barycenter, facet_barycenter, 1.5), false}};
    for (const auto& [point, valid] : cases) {
        // The solid-only and the model-and-block overloads must agree on every case.
        EXPECT_EQ(is_split_tetrahedron_valid(solid(), 0, point), valid);
        EXPECT_EQ(is_split_tetrahedron_valid(model_, block(), 0, point), valid);
    }
}

TEST_F(SplitValidity, EdgeAndFacetSplitsNeedAPointOnTheElement) {
    const PolyhedronFacetEdge edge{{0, 3}, 0};
    const auto ends = block().mesh().polyhedron_facet_edge_vertices(edge);
    const auto& start = block().mesh().point(ends[0]);
    const auto& end = block().mesh().point(ends[1]);
    // 0.3 lies inside the edge. 1.2 lies on its line but past the end. The start is an endpoint,
    // and both of these are refused.
    EXPECT_TRUE(is_split_edge_valid(model_, block(), edge, along(start, end, 0.3)));
    EXPECT_FALSE(is_split_edge_valid(model_, block(), edge, along(start, end, 1.2)));
    EXPECT_FALSE(is_split_edge_valid(model_, block(), edge, start));
    // The midpoint lifted 0.01 along z, so it is off the edge.
    const auto off = along(start, end, 0.5) + Point<3>{{0., 0., 1e-2}};
    EXPECT_FALSE(is_split_edge_valid(model_, block(), edge, off));

    const PolyhedronFacet facet{0, 3};
    const auto barycenter = block().mesh().polyhedron_facet_barycenter(facet);
    EXPECT_TRUE(is_split_facet_valid(model_, block(), facet, barycenter));
    // The edge belongs to this facet, so its midpoint lies on the facet's boundary, not inside it.
    EXPECT_FALSE(is_split_facet_valid(model_, block(), facet, along(start, end, 0.5)));
    EXPECT_FALSE(is_split_facet_valid(
        model_, block(), facet,
        along(barycenter, block().mesh().polyhedron_barycenter(0), 0.5)));
}

TEST_F(SplitValidity, SurfaceAndLineSplitsCheckTheirElements) {
    const auto& surface = *model_.surfaces().begin();
    const auto& mesh = surface.mesh();
    const auto vertices = mesh.polygon_vertices(0);
    const auto& a = mesh.point(vertices[0]);
    const auto& b = mesh.point(vertices[1]);
    EXPECT_TRUE(is_split_triangle_valid(model_, surface, 0, mesh.polygon_barycenter(0)));
    // The midpoint of a-b is on the triangle's boundary; below, the same point is accepted for
    // splitting edge 0.
    EXPECT_FALSE(is_split_triangle_valid(model_, surface, 0, along(a, b, 0.5)));
    EXPECT_TRUE(
        is_split_edge_valid(model_, surface, PolygonEdge{0, 0}, along(a, b, 0.5)));
    EXPECT_FALSE(is_split_edge_valid(model_, surface, PolygonEdge{0, 0},
                                     mesh.polygon_barycenter(0)));

    const auto& line = *model_.lines().begin();
    const auto ends = line.mesh().edge_vertices(0);
    const auto& start = line.mesh().point(ends[0]);
    const auto& end = line.mesh().point(ends[1]);
    EXPECT_TRUE(is_split_edge_valid(model_, line, 0, along(start, end, 0.5)));
    // An endpoint of the edge is refused, as for block edges.
    EXPECT_FALSE(is_split_edge_valid(model_, line, 0, end));
}

}  // namespace
}  // namespace ostra
