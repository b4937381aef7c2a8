/*
 * Checks a predicate that says whether two 3D polygons, given as vertex lists, intersect. Contact
 * only through a shared vertex, a whole shared edge, or a whole shared face listed in any start
 * and direction does not count. Piercing, coplanar overlap, partial edge contact, and a shared
 * element combined with overlap do count. Each case runs with the arguments in both orders, so the
 * answer must be symmetric. One case moves vertices by one ulp to show that contact is decided
 * exactly, and a polygon with fewer than three vertices throws.
 */
#include "platform/core/geometry/polygons_intersection_detection.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

using Polygon = std::vector<Point3D>;

// A shorthand to keep the vertex lists below readable.
Point3D p(double x, double y, double z) {
    return Point3D{{x, y, z}};
}

// Facets of two unit cubes side by side along x, as welded hexahedra have them.
const Polygon bottom0{p(0, 0, 0), p(1, 0, 0), p(1, 1, 0), p(0, 1, 0)};
// bottom1 shares the edge (1,0,0)-(1,1,0) with bottom0, shared_face is the x = 1 face, and front0
// shares the edge (0,0,0)-(1,0,0) with bottom0.
const Polygon bottom1{p(1, 0, 0), p(2, 0, 0), p(2, 1, 0), p(1, 1, 0)};
const Polygon shared_face{p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)};
const Polygon front0{p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)};

TEST(PolygonsIntersectionDetection, WeldedNeighboursDoNotIntersect) {
    struct Case {
        const char* name;
        Polygon polygon0;
        Polygon polygon1;
    };
    // In the non-planar case the second list is the first reversed, starting from its second
    // vertex. In "apart" the close edge sits only 1e-300 above bottom0's edge, and in "beside it"
    // the quadrangle crosses z = 0 at x = 3, outside the square.
    const Case cases[] = {
        {"coplanar, shared edge", bottom0, bottom1},
        {"perpendicular, shared edge", bottom0, front0},
        {"shared face listed from another vertex, reversed", shared_face,
         Polygon{p(1, 1, 1), p(1, 1, 0), p(1, 0, 0), p(1, 0, 1)}},
        {"non-planar shared face with the other diagonal",
         Polygon{p(0, 0, 0), p(1, 0, 0.3), p(1, 1, 0), p(0, 1, 0.2)},
         Polygon{p(1, 0, 0.3), p(0, 0, 0), p(0, 1, 0.2), p(1, 1, 0)}},
        {"shared vertex only", bottom0,
         Polygon{p(1, 1, 0), p(2, 1, 0), p(2, 2, 1), p(1, 2, 1)}},
        {"apart", bottom0,
         Polygon{p(0, 0, 1e-300), p(0, 1, 1e-300), p(-1, 1, 5), p(-1, 0, 5)}},
        {"across the other's plane, beside it", bottom0,
         Polygon{p(3, 0, -1), p(3, 1, -1), p(3, 1, 1), p(3, 0, 1)}},
        {"triangle and quadrangle, shared edge", bottom0,
         Polygon{p(1, 0, 0), p(1, 1, 0), p(3, 0, 4)}},
    };
    for (const auto& [name, polygon0, polygon1] : cases) {
        EXPECT_FALSE(polygons_intersection_detection(polygon0, polygon1)) << name;
        EXPECT_FALSE(polygons_intersection_detection(polygon1, polygon0)) << name;
    }
}

TEST(PolygonsIntersectionDetection, CrossingsAndOverlapsIntersect) {
    struct Case {
        const char* name;
        Polygon polygon0;
        Polygon polygon1;
    };
    // "Folded back" shares a whole edge yet covers x in [0.4, 1] of bottom0, and "touching" covers
    // only x in [0.2, 0.6] of an edge. Neither counts as welded contact.
    const Case cases[] = {
        {"pierces", bottom0,
         Polygon{p(0.5, -1, -1), p(0.5, 2, -1), p(0.5, 2, 1), p(0.5, -1, 1)}},
        {"folded back over a shared edge", bottom0,
         Polygon{p(1, 0, 0), p(0.4, 0, 0), p(0.4, 1, 0), p(1, 1, 0)}},
        {"coplanar overlap, nothing shared", bottom0,
         Polygon{p(0.5, 0.5, 0), p(1.5, 0.5, 0), p(1.5, 1.5, 0), p(0.5, 1.5, 0)}},
        {"vertex on the other's face", bottom0,
         Polygon{p(0.5, 0.5, 0), p(0.5, 0.5, 1), p(0.2, 2, 1)}},
        {"shared vertex, crossing through", bottom0,
         Polygon{p(0, 0, 0), p(1, 1, 1), p(1, 1, -1)}},
        {"shared edge, coplanar, same side", bottom0,
         Polygon{p(1, 0, 0), p(1, 1, 0), p(0.5, 0.5, 0)}},
        {"touching along part of an edge", bottom0,
         Polygon{p(0.2, 0, 0), p(0.6, 0, 0), p(0.6, -1, 0), p(0.2, -1, 0)}},
    };
    for (const auto& [name, polygon0, polygon1] : cases) {
        EXPECT_TRUE(polygons_intersection_detection(polygon0, polygon1)) << name;
        EXPECT_TRUE(polygons_intersection_detection(polygon1, polygon0)) << name;
    }
}

// The floor lies in the plane z = x. A quadrangle standing with its foot on
// that plane touches it; lifted by one ulp it does not, although the
// differences to the floor's corners are rounded.
TEST(PolygonsIntersectionDetection, ContactIsDecidedExactly) {
    // Every floor corner has z = x, and the foot vertices of standing also have z = x exactly, so
    // the foot edge lies on the floor's plane with no rounding.
    const Polygon floor{p(0, 0, 0), p(1, 0, 1), p(1, 1, 1), p(0, 1, 0)};
    Polygon standing{p(0.3, 0.3, 0.3), p(0.7, 0.6, 0.7), p(0.7, 0.6, 2), p(0.3, 0.3, 2)};
    EXPECT_TRUE(polygons_intersection_detection(floor, standing));
    standing[0][2] = std::nextafter(0.3, 1.);
    standing[1][2] = std::nextafter(0.7, 1.);
    EXPECT_FALSE(polygons_intersection_detection(floor, standing));
}

TEST(PolygonsIntersectionDetection, TooFewVerticesThrow) {
    // A two-vertex polygon is rejected, not treated as a segment.
    EXPECT_THROW(
        polygons_intersection_detection(Polygon{p(0, 0, 0), p(1, 0, 0)}, bottom0),
        OpenOstraException);
}

}  // namespace
}  // namespace ostra
