/*
 * Checks, on element 0 of the first line, surface and block of a one-cell box model, that snapping
 * detection returns local vertex 1 for that vertex and for a point 0.005 from it, and a false
 * result for a point 0.05 away or for the barycenter.
 */
#include "platform/modification/snapping_detection.h"

#include <gtest/gtest.h>

#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// Each element's vertex 1, then points 0.5 % and 5 % of its shortest edge
// (1 in the box's cells) away from it, and its barycenter.
TEST(SnappingDetection, SnapsOnlyWithinAHundredthOfTheShortestEdge) {
    const auto model = create_tetrahedral_box_model({{1, 1, 1}, 1, 1., {}});
    const auto& line = *model.lines().begin();
    const auto& surface = *model.surfaces().begin();
    const auto& block = *model.blocks().begin();
    // The offset is along x only and absolute; it reads as a fraction of the edge only because the
    // cells are of size 1.
    const auto near = [](const Point<3>& point, double distance) {
        return point + Point<3>{{distance, 0., 0.}};
    };
    const auto check = [&](const auto& mesh, index_t element, const Point<3>& vertex,
                           const Point<3>& barycenter) {
        // A false result, as checked below, means no vertex was snapped to.
        EXPECT_EQ(detail::snapping_detection<3>(mesh, element, vertex), 1);
        EXPECT_EQ(detail::snapping_detection<3>(mesh, element, near(vertex, 5e-3)), 1);
        EXPECT_FALSE(detail::snapping_detection<3>(mesh, element, near(vertex, 5e-2)));
        EXPECT_FALSE(detail::snapping_detection<3>(mesh, element, barycenter));
    };
    const auto& curve = line.mesh();
    check(curve, 0, curve.point(curve.edge_vertices(0)[1]), curve.edge_barycenter(0));
    const auto& triangles = surface.mesh();
    check(triangles, 0, triangles.point(triangles.polygon_vertices(0)[1]),
          triangles.polygon_barycenter(0));
    const auto& solid = block.mesh();
    // Local vertex 1 of tetrahedron 0, so the expected index is 1 here as for the edge and the
    // triangle.
    check(solid, 0, solid.point(solid.polyhedron_vertex({0, 1})),
          solid.polyhedron_barycenter(0));
}

}  // namespace
}  // namespace ostra
