/*
 * Finds the closest point of a triangle by placing the query point in the triangle's vertex, edge
 * or interior region and returning the matching point; the distance is measured to that point. A
 * flat triangle, or rounding that leaves no interior region, falls back to the nearest of the
 * three edges, each solved by the segment projection.
 */
#include "platform/core/geometry/point_triangle_distance.h"

#include "platform/core/geometry/point_segment_distance.h"

namespace ostra {
namespace {

template <index_t D>
Point<D> closest_edge_point(const Point<D>& point, const OwnerTriangle<D>& triangle) {
    // The seed distance is the largest double, so the first edge with a finite distance replaces
    // the placeholder vertex.
    PointDistance<D> best{std::numeric_limits<double>::max(), triangle.vertex(0)};
    for (local_index_t edge = 0; edge < 3; ++edge) {
        const OwnerSegment<D> segment{triangle.vertex(edge),
                                      triangle.vertex((edge + 1) % 3)};
        const auto candidate = point_segment_distance(point, segment);
        if (candidate.distance < best.distance) best = candidate;
    }
    return best.closest_point;
}

}  // namespace

// Voronoi-region walk (Ericson, "Real-Time Collision Detection", 5.1.5); it
// uses dot products only, hence works in any dimension.
template <index_t D>
Point<D> point_triangle_projection(const Point<D>& point,
                                   const OwnerTriangle<D>& triangle) {
    const auto& a = triangle.vertex(0);
    const auto& b = triangle.vertex(1);
    const auto& c = triangle.vertex(2);
    const Vector<D> ab{a, b};
    const Vector<D> ac{a, c};
    const double ab_ac = ab.dot(ac);
    // Exactly coincident or collinear vertices would divide zero by zero below.
    if (!(ab.length2() * ac.length2() - ab_ac * ab_ac > 0.)) {
        return closest_edge_point(point, triangle);
    }
    const Vector<D> ap{a, point};
    const double d1 = ab.dot(ap);
    const double d2 = ac.dot(ap);
    // d1 and d2 measure the point from a along ab and ac; when both are non-positive, the point
    // lies in a's vertex region.
    if (d1 <= 0. && d2 <= 0.) return a;
    const Vector<D> bp{b, point};
    const double d3 = ab.dot(bp);
    const double d4 = ac.dot(bp);
    if (d3 >= 0. && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    // A non-positive vc puts the point beyond edge ab, and d1/(d1-d3) is its parameter there; for
    // example, d1 = 1 and d3 = -3 give 0.25.
    if (vc <= 0. && d1 >= 0. && d3 <= 0.) return a + ab * (d1 / (d1 - d3));
    const Vector<D> cp{c, point};
    const double d5 = ab.dot(cp);
    const double d6 = ac.dot(cp);
    if (d6 >= 0. && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0. && d2 >= 0. && d6 <= 0.) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0. && d4 - d3 >= 0. && d5 - d6 >= 0.) {
        return b + Vector<D>{b, c} * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const double denominator = va + vb + vc;
    // Rounding on a nearly flat triangle can leave no valid interior region.
    if (!(denominator > 0.)) return closest_edge_point(point, triangle);
    // vb/denominator and vc/denominator are the barycentric weights of b and c; for the centroid,
    // both are 1/3.
    return a + ab * (vb / denominator) + ac * (vc / denominator);
}

template <index_t D>
PointDistance<D> point_triangle_distance(const Point<D>& point,
                                         const OwnerTriangle<D>& triangle) {
    const auto closest = point_triangle_projection(point, triangle);
    return {point_point_distance(point, closest), closest};
}

template PointDistance<2> point_triangle_distance(const Point<2>&,
                                                  const OwnerTriangle<2>&);
template PointDistance<3> point_triangle_distance(const Point<3>&,
                                                  const OwnerTriangle<3>&);
template Point<2> point_triangle_projection(const Point<2>&, const OwnerTriangle<2>&);
template Point<3> point_triangle_projection(const Point<3>&, const OwnerTriangle<3>&);

}  // namespace ostra
