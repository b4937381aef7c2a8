/*
 * Decides exactly whether a 3D segment meets a closed triangle, using orientation signs only. End
 * points strictly on one side of the plane mean no contact. A segment that crosses the plane is
 * judged by how its line passes each edge. A segment in the plane is projected with
 * PlaneProjection and tested in 2D by end-point containment plus the exported segment-segment test
 * against each side.
 */
#include "platform/core/geometry/segment_triangle_intersection_detection.h"

#include <algorithm>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/plane_projection.h"

namespace ostra {
namespace {

// For `point` known to be collinear with the segment.
bool collinear_point_on_segment(const Point<2>& point, const OwnerSegment<2>& segment) {
    // Collinearity reduces the test to a per-axis range check; (1,1) lies on (0,0)-(2,2) because
    // it is within [0,2] on both axes.
    for (local_index_t i = 0; i < 2; ++i) {
        const auto [low, high] = std::minmax(segment.vertex(0)[i], segment.vertex(1)[i]);
        if (point[i] < low || point[i] > high) return false;
    }
    return true;
}

bool triangle_contains(const OwnerTriangle<2>& triangle, const Point<2>& point) {
    const auto& v = triangle.vertices();
    // Comparing with the opposite of the triangle's own sign works for either vertex order, and a
    // zero sign on an edge counts as inside.
    const auto orientation = orient2d(v[0], v[1], v[2]);
    for (local_index_t edge = 0; edge < 3; ++edge) {
        if (orient2d(v[edge], v[(edge + 1) % 3], point) == opposite(orientation))
            return false;
    }
    return true;
}

bool coplanar_segment_triangle_intersection(const OwnerSegment<3>& segment,
                                            const OwnerTriangle<3>& triangle) {
    const PlaneProjection project{triangle};
    const OwnerSegment<2> flat_segment{project(segment.vertex(0)),
                                       project(segment.vertex(1))};
    const OwnerTriangle<2> flat_triangle{project(triangle.vertex(0)),
                                         project(triangle.vertex(1)),
                                         project(triangle.vertex(2))};
    // This end-point test catches a segment lying wholly inside the triangle, which crosses no
    // side.
    if (triangle_contains(flat_triangle, flat_segment.vertex(0))) return true;
    for (local_index_t edge = 0; edge < 3; ++edge) {
        const OwnerSegment<2> side{flat_triangle.vertex(edge),
                                   flat_triangle.vertex((edge + 1) % 3)};
        if (segment_segment_intersection_detection(flat_segment, side)) return true;
    }
    return false;
}

}  // namespace

bool segment_segment_intersection_detection(const OwnerSegment<2>& segment0,
                                            const OwnerSegment<2>& segment1) {
    const auto& p = segment0.vertex(0);
    const auto& q = segment0.vertex(1);
    const auto& r = segment1.vertex(0);
    const auto& s = segment1.vertex(1);
    const auto r_side = orient2d(p, q, r);
    const auto s_side = orient2d(p, q, s);
    const auto p_side = orient2d(r, s, p);
    const auto q_side = orient2d(r, s, q);
    // Both r and s strictly on the same side of line pq rule out contact.
    if (r_side != Sign::zero && s_side == r_side) return false;
    if (p_side != Sign::zero && q_side == p_side) return false;
    // All four signs non-zero, with neither early return taken, means each segment straddles the
    // other's line: a proper crossing.
    if (r_side != Sign::zero && s_side != Sign::zero && p_side != Sign::zero &&
        q_side != Sign::zero) {
        return true;
    }
    // What remains has an end point on the other segment's line; it counts only when it also lies
    // within that segment's range.
    return (r_side == Sign::zero && collinear_point_on_segment(r, segment0)) ||
           (s_side == Sign::zero && collinear_point_on_segment(s, segment0)) ||
           (p_side == Sign::zero && collinear_point_on_segment(p, segment1)) ||
           (q_side == Sign::zero && collinear_point_on_segment(q, segment1));
}

bool segment_triangle_intersection_detection(const OwnerSegment<3>& segment,
                                             const OwnerTriangle<3>& triangle) {
    if (are_collinear(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2))) {
        throw OpenOstraPlatformException(
            "Geometry",
            "[segment_triangle_intersection_detection] Triangle vertices are collinear");
    }
    const auto& v = triangle.vertices();
    const auto& p = segment.vertex(0);
    const auto& q = segment.vertex(1);
    const auto p_side = orient3d(v[0], v[1], v[2], p);
    const auto q_side = orient3d(v[0], v[1], v[2], q);
    // Equal non-zero signs put both ends strictly beside the plane; two zeros put the segment in
    // the plane.
    if (p_side == q_side) {
        if (p_side != Sign::zero) return false;
        return coplanar_segment_triangle_intersection(segment, triangle);
    }
    // The segment meets the plane in one point; it lies in the closed triangle
    // when the line turns the same way (or not at all) around every edge.
    bool positive = false;
    bool negative = false;
    // Mixed positive and negative signs place the crossing point outside an edge; zeros mark
    // contact on an edge or a vertex.
    for (local_index_t edge = 0; edge < 3; ++edge) {
        const auto side = orient3d(p, q, v[edge], v[(edge + 1) % 3]);
        positive = positive || side == Sign::positive;
        negative = negative || side == Sign::negative;
    }
    return !(positive && negative);
}

}  // namespace ostra
