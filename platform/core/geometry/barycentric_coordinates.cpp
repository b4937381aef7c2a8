/*
 * Computes barycentric weights for points against segments, triangles and tetrahedra, all of which
 * sum to 1. The strict functions throw on degenerate shapes. The safe tetrahedron function instead
 * falls back in order: volume ratios when the tetrahedron is not flat, then clamped weights of the
 * closest point on the nearest non-flat facet, then clamped weights of the projection onto the
 * longest edge, and finally a uniform quarter on each vertex when all vertices coincide. Points
 * outside a shape get weights outside [0, 1] from the strict functions but not from the fallbacks.
 */
#include "platform/core/geometry/barycentric_coordinates.h"

#include <algorithm>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra {
namespace {

// Exactly collinear, or so nearly that the floating-point Gram determinant
// vanishes.
template <index_t D>
bool is_flat(const OwnerTriangle<D>& triangle) {
    // The negated comparison also treats a NaN area as flat.
    return are_collinear(triangle.vertex(0), triangle.vertex(1), triangle.vertex(2)) ||
           !(triangle.area() > 0.);
}

// The weight of vertex i is the signed volume of the tetrahedron with vertex i replaced by the
// point, divided by the full signed volume, so a point at vertex 0 gives 1, 0, 0, 0. The caller
// must ensure the volume is nonzero.
std::array<double, 4> regular_tetrahedron_coordinates(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron) {
    const double volume = tetrahedron.signed_volume();
    std::array<double, 4> result;
    for (local_index_t replaced = 0; replaced < 3; ++replaced) {
        auto corners = tetrahedron.vertices();
        corners[replaced] = point;
        result[replaced] =
            OwnerTetrahedron{corners[0], corners[1], corners[2], corners[3]}
                .signed_volume() /
            volume;
    }
    // The last weight is taken as the complement, so the four always sum to 1 up to rounding.
    result[3] = 1. - result[0] - result[1] - result[2];
    return result;
}

// Rounding can leave the weights of a closest point slightly outside [0, 1].
template <std::size_t N>
std::array<double, N> clamped(std::array<double, N> weights) {
    // Negative weights are dropped to zero and the rest rescaled to sum to 1: {-0.01, 0.51, 0.5}
    // becomes {0, 0.51 / 1.01, 0.5 / 1.01}.
    double sum = 0;
    for (auto& weight : weights) {
        weight = std::max(weight, 0.);
        sum += weight;
    }
    for (auto& weight : weights) weight /= sum;
    return weights;
}

std::optional<std::array<double, 4>> nearest_facet_coordinates(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron) {
    std::optional<std::array<double, 4>> result;
    double best = std::numeric_limits<double>::max();
    for (local_index_t opposite = 0; opposite < 4; ++opposite) {
        const auto facet = tetrahedron.facet(opposite);
        // Flat facets are skipped because triangle_barycentric_coordinates throws on them.
        if (is_flat(facet)) continue;
        const auto [distance, closest] = point_triangle_distance(point, facet);
        // With strict <, the lowest-numbered facet wins among equally near ones, and a NaN
        // distance is skipped.
        if (!(distance < best)) continue;
        best = distance;
        const auto weights = clamped(triangle_barycentric_coordinates(closest, facet));
        result.emplace();
        // The three facet weights are placed on the other vertices in increasing index order, and
        // the opposite vertex gets 0.
        local_index_t next = 0;
        for (local_index_t v = 0; v < 4; ++v)
            (*result)[v] = v == opposite ? 0. : weights[next++];
    }
    // Empty only when all four facets are flat.
    return result;
}

std::array<double, 4> longest_edge_coordinates(const Point<3>& point,
                                               const OwnerTetrahedron& tetrahedron) {
    local_index_t start = 0;
    local_index_t end = 0;
    double longest = 0;
    for (local_index_t v0 = 0; v0 < 4; ++v0) {
        for (local_index_t v1 = v0 + 1; v1 < 4; ++v1) {
            const double length2 =
                Vector<3>{tetrahedron.vertex(v0), tetrahedron.vertex(v1)}.length2();
            // With <= the first longest edge found is kept on ties, in the order (0,1), (0,2),
            // (0,3), (1,2), (1,3), (2,3).
            if (length2 <= longest) continue;
            longest = length2;
            start = v0;
            end = v1;
        }
    }
    // Reached only when every edge has zero length, that is, all four vertices coincide.
    if (longest == 0.) return {0.25, 0.25, 0.25, 0.25};
    const OwnerSegment<3> edge{tetrahedron.vertex(start), tetrahedron.vertex(end)};
    const auto weights = clamped(
        segment_barycentric_coordinates(point_segment_projection(point, edge), edge));
    // The two vertices off the edge keep weight 0.
    std::array<double, 4> result{};
    result[start] = weights[0];
    result[end] = weights[1];
    return result;
}

// Compares six times the volume with the ratio times the cube of the longest edge. Both sides
// scale with the cube of length, so doubling every coordinate multiplies each by 8 and leaves the
// verdict unchanged; a NaN volume counts as flat.
bool is_flat(const OwnerTetrahedron& tetrahedron) {
    double longest2 = 0;
    for (local_index_t v0 = 0; v0 < 4; ++v0) {
        for (local_index_t v1 = v0 + 1; v1 < 4; ++v1) {
            longest2 = std::max(
                longest2,
                Vector<3>{tetrahedron.vertex(v0), tetrahedron.vertex(v1)}.length2());
        }
    }
    return !(6. * tetrahedron.volume() >
             FLAT_TETRAHEDRON_RATIO * longest2 * std::sqrt(longest2));
}

}  // namespace

// The weights are those of the point's projection onto the segment's line. For segment (0,0)-(2,0)
// and point (0.5, 3), along = 1 / 4, giving {0.75, 0.25}; points beyond either end give weights
// outside [0, 1].
template <index_t D>
std::array<double, 2> segment_barycentric_coordinates(const Point<D>& point,
                                                      const OwnerSegment<D>& segment) {
    const auto direction = segment.direction();
    const double length2 = direction.length2();
    if (length2 == 0.) {
        throw OpenOstraPlatformException(
            "Geometry", "[segment_barycentric_coordinates] Segment has zero length");
    }
    // along is 0 at vertex 0 and 1 at vertex 1.
    const double along = Vector<D>{segment.vertex(0), point}.dot(direction) / length2;
    return {1. - along, along};
}

template <index_t D>
std::array<double, 3> triangle_barycentric_coordinates(const Point<D>& point,
                                                       const OwnerTriangle<D>& triangle) {
    // The flatness check runs first because a zero Gram determinant below would be divided by.
    if (is_flat(triangle)) {
        throw OpenOstraPlatformException(
            "Geometry", "[triangle_barycentric_coordinates] Triangle is flat");
    }
    const Vector<D> edge1{triangle.vertex(0), triangle.vertex(1)};
    const Vector<D> edge2{triangle.vertex(0), triangle.vertex(2)};
    const Vector<D> offset{triangle.vertex(0), point};
    const double d11 = edge1.length2();
    const double d12 = edge1.dot(edge2);
    const double d22 = edge2.length2();
    const double o1 = offset.dot(edge1);
    const double o2 = offset.dot(edge2);
    // This solves the 2x2 normal equations, so in 3D a point off the plane gets the weights of its
    // projection. For triangle (0,0), (1,0), (0,1) and point (0.25, 0.5), d11 = d22 = 1 and d12 =
    // 0, giving weights {0.25, 0.25, 0.5}.
    const double gram = d11 * d22 - d12 * d12;
    const double weight1 = (d22 * o1 - d12 * o2) / gram;
    const double weight2 = (d11 * o2 - d12 * o1) / gram;
    return {1. - weight1 - weight2, weight1, weight2};
}

std::array<double, 4> tetrahedron_barycentric_coordinates(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron) {
    const auto& v = tetrahedron.vertices();
    // The exact predicate catches truly flat tetrahedra, and the floating-point test catches a
    // volume that rounds to exactly zero and would be divided by.
    if (orient3d(v[0], v[1], v[2], v[3]) == Sign::zero ||
        tetrahedron.signed_volume() == 0.) {
        throw OpenOstraPlatformException(
            "Geometry", "[tetrahedron_barycentric_coordinates] Tetrahedron is flat");
    }
    return regular_tetrahedron_coordinates(point, tetrahedron);
}

std::array<double, 4> safe_tetrahedron_barycentric_coordinates(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron) {
    // The flatness test here is a relative one, stricter than the check in
    // tetrahedron_barycentric_coordinates, so nearly flat tetrahedra avoid the unstable volume
    // ratios.
    if (!is_flat(tetrahedron)) return regular_tetrahedron_coordinates(point, tetrahedron);
    // Falls through to the edge only when every facet is flat.
    if (const auto facet = nearest_facet_coordinates(point, tetrahedron)) return *facet;
    return longest_edge_coordinates(point, tetrahedron);
}

// Segment and triangle functions are instantiated for 2D and 3D; the tetrahedron functions exist
// only in 3D.
template std::array<double, 2> segment_barycentric_coordinates(const Point<2>&,
                                                               const OwnerSegment<2>&);
template std::array<double, 2> segment_barycentric_coordinates(const Point<3>&,
                                                               const OwnerSegment<3>&);
template std::array<double, 3> triangle_barycentric_coordinates(const Point<2>&,
                                                                const OwnerTriangle<2>&);
template std::array<double, 3> triangle_barycentric_coordinates(const Point<3>&,
                                                                const OwnerTriangle<3>&);

}  // namespace ostra
