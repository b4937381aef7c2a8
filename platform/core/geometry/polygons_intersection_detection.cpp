#include "platform/core/geometry/polygons_intersection_detection.h"

#include <algorithm>

#include <absl/container/inlined_vector.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/plane_projection.h"
#include "platform/core/geometry/segment_triangle_intersection_detection.h"

namespace ostra {
namespace {

using Fan = absl::InlinedVector<OwnerTriangle<3>, 4>;

Fan fan_triangles(absl::Span<const Point<3>> polygon) {
    if (polygon.size() < 3) {
        throw OpenOstraPlatformException(
            "Geometry",
            "[polygons_intersection_detection] A polygon needs at least three vertices");
    }
    Fan fan;
    for (std::size_t v = 1; v + 1 < polygon.size(); ++v) {
        if (!are_collinear(polygon[0], polygon[v], polygon[v + 1])) {
            fan.emplace_back(polygon[0], polygon[v], polygon[v + 1]);
        }
    }
    return fan;
}

bool contains(absl::Span<const Point<3>> points, const Point<3>& point) {
    return std::find(points.begin(), points.end(), point) != points.end();
}

bool same_vertices(absl::Span<const Point<3>> polygon0,
                   absl::Span<const Point<3>> polygon1) {
    return std::all_of(
               polygon0.begin(), polygon0.end(),
               [&](const Point<3>& point) { return contains(polygon1, point); }) &&
           std::all_of(polygon1.begin(), polygon1.end(),
                       [&](const Point<3>& point) { return contains(polygon0, point); });
}

// The edge of `triangle` opposite its vertex `vertex`.
OwnerSegment<3> opposite_edge(const OwnerTriangle<3>& triangle, local_index_t vertex) {
    return {triangle.vertex((vertex + 1) % 3), triangle.vertex((vertex + 2) % 3)};
}

// Whether all of `triangle`'s vertices lie strictly on one side of `plane`'s plane.
bool strictly_beside(const OwnerTriangle<3>& plane, const OwnerTriangle<3>& triangle) {
    const auto& v = plane.vertices();
    const auto side = orient3d(v[0], v[1], v[2], triangle.vertex(0));
    return side != Sign::zero && orient3d(v[0], v[1], v[2], triangle.vertex(1)) == side &&
           orient3d(v[0], v[1], v[2], triangle.vertex(2)) == side;
}

bool triangles_intersect(const OwnerTriangle<3>& triangle0,
                         const OwnerTriangle<3>& triangle1) {
    // Most pairs tested lie apart, one beside the other's plane: three
    // predicates tell so, where the edge tests below take a dozen.
    if (strictly_beside(triangle0, triangle1) || strictly_beside(triangle1, triangle0))
        return false;
    for (local_index_t v = 0; v < 3; ++v) {
        if (segment_triangle_intersection_detection(opposite_edge(triangle0, v),
                                                    triangle1) ||
            segment_triangle_intersection_detection(opposite_edge(triangle1, v),
                                                    triangle0)) {
            return true;
        }
    }
    return false;
}

// Two triangles sharing the vertex v0 of the first and v1 of the second meet
// beyond it exactly when the edge opposite the shared vertex of one meets the
// other: every corner of their intersection other than the shared vertex lies
// on such an edge.
bool meet_beyond_shared_vertex(const OwnerTriangle<3>& triangle0, local_index_t v0,
                               const OwnerTriangle<3>& triangle1, local_index_t v1) {
    return segment_triangle_intersection_detection(opposite_edge(triangle0, v0),
                                                   triangle1) ||
           segment_triangle_intersection_detection(opposite_edge(triangle1, v1),
                                                   triangle0);
}

// Two triangles sharing an edge meet beyond it only when they are coplanar and
// on the same side of it.
bool overlap_beyond_shared_edge(const OwnerTriangle<3>& triangle0, local_index_t apex0,
                                const OwnerTriangle<3>& triangle1, local_index_t apex1) {
    const auto edge = opposite_edge(triangle0, apex0);
    const auto& a = triangle0.vertex(apex0);
    const auto& b = triangle1.vertex(apex1);
    if (orient3d(edge.vertex(0), edge.vertex(1), a, b) != Sign::zero) return false;
    const PlaneProjection project{triangle0};
    const auto u = project(edge.vertex(0));
    const auto v = project(edge.vertex(1));
    return orient2d(u, v, project(a)) == orient2d(u, v, project(b));
}

bool triangles_meet_beyond_shared(const OwnerTriangle<3>& triangle0,
                                  const OwnerTriangle<3>& triangle1) {
    std::array<local_index_t, 3>
        match;  // vertex of triangle1 equal to vertex v of triangle0
    local_index_t nb_shared = 0;
    for (local_index_t v = 0; v < 3; ++v) {
        const auto& points = triangle1.vertices();
        const auto found = std::find(points.begin(), points.end(), triangle0.vertex(v));
        match[v] = found == points.end()
                       ? NO_LID
                       : static_cast<local_index_t>(found - points.begin());
        nb_shared += match[v] != NO_LID;
    }
    if (nb_shared == 0) return triangles_intersect(triangle0, triangle1);
    if (nb_shared == 3) return false;
    if (nb_shared == 1) {
        const auto v0 = static_cast<local_index_t>(
            std::find_if(match.begin(), match.end(),
                         [](local_index_t m) { return m != NO_LID; }) -
            match.begin());
        return meet_beyond_shared_vertex(triangle0, v0, triangle1, match[v0]);
    }
    const auto apex0 = static_cast<local_index_t>(
        std::find(match.begin(), match.end(), NO_LID) - match.begin());
    // The apex of triangle1 is its vertex matched by none of triangle0's.
    const auto apex1 =
        static_cast<local_index_t>(3 - match[(apex0 + 1) % 3] - match[(apex0 + 2) % 3]);
    return overlap_beyond_shared_edge(triangle0, apex0, triangle1, apex1);
}

}  // namespace

bool polygons_intersection_detection(absl::Span<const Point<3>> polygon0,
                                     absl::Span<const Point<3>> polygon1) {
    const auto fan0 = fan_triangles(polygon0);
    const auto fan1 = fan_triangles(polygon1);
    if (same_vertices(polygon0, polygon1)) return false;
    for (const auto& triangle0 : fan0) {
        for (const auto& triangle1 : fan1) {
            if (triangles_meet_beyond_shared(triangle0, triangle1)) return true;
        }
    }
    return false;
}

}  // namespace ostra
