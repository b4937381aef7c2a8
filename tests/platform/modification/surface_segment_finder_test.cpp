#include "platform/modification/surface_segment_finder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/mesh/triangulated_surface_builder.h"

namespace ostra {
namespace {

// A 3 x 3 grid of vertices i + 3 j at (i, j, 0), each square split along
// its diagonal from its lowest to its highest corner; without `top_right`
// the square between vertices 4 and 8 is missing.
std::unique_ptr<TriangulatedSurface<3>> grid_surface(bool top_right) {
    auto surface = TriangulatedSurface<3>::create();
    auto builder = TriangulatedSurfaceBuilder<3>::create(*surface);
    for (index_t j = 0; j < 3; ++j) {
        for (index_t i = 0; i < 3; ++i) {
            builder->create_point(
                Point<3>{{static_cast<double>(i), static_cast<double>(j), 0.}});
        }
    }
    for (index_t j = 0; j < 2; ++j) {
        for (index_t i = 0; i < 2; ++i) {
            if (!top_right && i == 1 && j == 1) continue;
            const auto v = i + 3 * j;
            builder->create_triangle({v, v + 1, v + 4});
            builder->create_triangle({v, v + 4, v + 3});
        }
    }
    builder->compute_polygon_adjacencies();
    return surface;
}

// The plane through a and b that holds the surface's normal (0, 0, 1).
Plane vertical_plane(const SurfaceMesh<3>& mesh, index_t a, index_t b) {
    const Vector<3> direction{mesh.point(a), mesh.point(b)};
    return {mesh.point(a), direction.cross(Vector<3>{{0., 0., 1.}}).normalize()};
}

// Each item as its vertex, or as the sorted vertices of its crossed edge.
std::vector<std::vector<index_t>> describe(const SurfaceMesh<3>& mesh,
                                           const std::vector<SurfacePathItem>& items) {
    std::vector<std::vector<index_t>> result;
    for (const auto& item : items) {
        if (item.vertex != NO_ID) {
            result.push_back({item.vertex});
            continue;
        }
        auto vertices = mesh.polygon_edge_vertices(item.edge);
        std::sort(vertices.begin(), vertices.end());
        result.push_back({vertices[0], vertices[1]});
    }
    return result;
}

TEST(SurfaceSegmentFinder3DTest, ListsTheVerticesAndEdgesCrossedInOrder) {
    const auto surface = grid_surface(true);
    struct Case {
        index_t a;
        index_t b;
        std::vector<std::vector<index_t>> expected;
    };
    const std::vector<Case> cases{
        {0, 8, {{4}}},                     // along the diagonals, through a vertex
        {3, 2, {{0, 4}, {1, 4}, {1, 5}}},  // across three edges
        {2, 3, {{1, 5}, {1, 4}, {0, 4}}},  // the same way back
        {0, 5, {{1, 4}}},
        {0, 4, {}},  // an edge already
    };
    for (const auto& c : cases) {
        const auto path =
            SurfaceSegmentFinder3D{*surface, c.a, c.b, vertical_plane(*surface, c.a, c.b)}
                .find_path();
        ASSERT_TRUE(path) << c.a << " to " << c.b;
        EXPECT_EQ(describe(*surface, *path), c.expected) << c.a << " to " << c.b;
        for (const auto& item : *path) {
            if (item.vertex == NO_ID) continue;
            EXPECT_EQ(surface->polygon_vertex(PolygonVertex{item.edge}), item.vertex);
        }
    }
}

TEST(SurfaceSegmentFinder3DTest, FindsNoPathAcrossAHole) {
    const auto holed = grid_surface(false);
    // Straight from a into the hole, and into it after crossing edge 4-5.
    for (const auto& [a, b] : {std::pair<index_t, index_t>{5, 7}, {2, 7}}) {
        EXPECT_FALSE(SurfaceSegmentFinder3D(*holed, a, b, vertical_plane(*holed, a, b))
                         .find_path())
            << a << " to " << b;
    }
}

}  // namespace
}  // namespace ostra
