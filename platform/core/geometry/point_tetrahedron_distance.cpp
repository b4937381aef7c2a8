/*
 * Measures the distance to a solid tetrahedron. An exact containment test returns zero for inside
 * and boundary points; otherwise the nearest of the four facet distances wins.
 */
#include "platform/core/geometry/point_tetrahedron_distance.h"

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra {
namespace {

bool contains(const OwnerTetrahedron& tetrahedron, const Point<3>& point) {
    const auto& v = tetrahedron.vertices();
    const auto orientation = orient3d(v[0], v[1], v[2], v[3]);
    // A flat tetrahedron has no interior, so only its facets count.
    if (orientation == Sign::zero) return false;
    // Putting the point in place of each vertex in turn keeps the original sign unless the point
    // lies beyond the facet opposite that vertex; a zero sign means it lies on that facet's plane.
    for (local_index_t replaced = 0; replaced < 4; ++replaced) {
        auto corners = v;
        corners[replaced] = point;
        const auto side = orient3d(corners[0], corners[1], corners[2], corners[3]);
        if (side != Sign::zero && side != orientation) return false;
    }
    return true;
}

}  // namespace

PointDistance<3> point_tetrahedron_distance(const Point<3>& point,
                                            const OwnerTetrahedron& tetrahedron) {
    if (contains(tetrahedron, point)) return {0., point};
    PointDistance<3> best{std::numeric_limits<double>::max(), point};
    for (local_index_t facet = 0; facet < 4; ++facet) {
        const auto candidate = point_triangle_distance(point, tetrahedron.facet(facet));
        if (candidate.distance < best.distance) best = candidate;
    }
    return best;
}

}  // namespace ostra
