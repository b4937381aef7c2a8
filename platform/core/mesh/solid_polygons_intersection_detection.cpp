/*
 * Adapts the geometric polygon intersection test to polygons given as solid vertex indices, by
 * looking up each index's point in the solid and passing both point lists on.
 */
#include "platform/core/mesh/solid_polygons_intersection_detection.h"

#include <absl/container/inlined_vector.h>

#include "platform/core/geometry/polygons_intersection_detection.h"

namespace ostra {
namespace {

// Points in the polygon's vertex order; up to four are stored inline.
absl::InlinedVector<Point<3>, 4> polygon_points(const SolidMesh<3>& solid,
                                                const PolyhedronFacetVertices& polygon) {
    absl::InlinedVector<Point<3>, 4> points;
    for (const auto vertex : polygon) points.push_back(solid.point(vertex));
    return points;
}

}  // namespace

bool polygons_intersection_detection(const SolidMesh<3>& solid,
                                     const PolyhedronFacetVertices& polygon0,
                                     const PolyhedronFacetVertices& polygon1) {
    return polygons_intersection_detection(polygon_points(solid, polygon0),
                                           polygon_points(solid, polygon1));
}

}  // namespace ostra
