#include "platform/core/mesh/solid_polygons_intersection_detection.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

TEST(SolidPolygonsIntersectionDetectionTest,
     CrossingFacetsIntersectWeldedNeighboursDoNot) {
    auto solid = test::hexahedron_pyramid_tetrahedron();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    // A triangle piercing the hexahedron's bottom quadrangle {0, 1, 2, 3}.
    const auto first = builder->create_point(test::point(0.5, 0.5, -1));
    builder->create_point(test::point(0.6, 0.5, 1));
    builder->create_point(test::point(0.4, 0.6, 1));
    const PolyhedronFacetVertices bottom{0, 1, 2, 3};
    EXPECT_TRUE(
        polygons_intersection_detection(*solid, bottom, {first, first + 1, first + 2}));

    // The pyramid's base is the hexahedron's top facet; the tetrahedron shares
    // the edge 4-5 with the hexahedron's top.
    const auto hexahedron_top = solid->polyhedron_facet_vertices({0, 5});
    const auto pyramid_base = solid->polyhedron_facet_vertices({1, 0});
    EXPECT_FALSE(polygons_intersection_detection(*solid, hexahedron_top, pyramid_base));
    EXPECT_FALSE(polygons_intersection_detection(
        *solid, hexahedron_top, solid->polyhedron_facet_vertices({2, 3})));
    EXPECT_THROW(polygons_intersection_detection(*solid, bottom, {0, 1}),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
