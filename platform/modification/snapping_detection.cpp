/*
 * Finds the local vertex of a line edge, polygon or polyhedron that a point lies close enough to,
 * using a hundredth of the element's shortest edge as the limit. Each public overload copies the
 * element's points into a small local array and lists its edges as pairs of local indices. All
 * three then hand these to one shared helper that does the measuring, so the element kinds differ
 * only in how their edges are listed.
 */
#include "platform/modification/snapping_detection.h"

#include <algorithm>
#include <limits>

#include "platform/core/geometry/point_distance.h"

namespace ostra::detail {
namespace {

constexpr double SNAPPING_RELATIVE_DISTANCE{1e-2};

// `edges` lists pairs of local vertices.
template <index_t D, typename Edges>
std::optional<local_index_t> nearest_close_vertex(absl::Span<const Point<D>> points,
                                                  const Edges& edges,
                                                  const Point<D>& point) {
    // Starts at the largest double so the first edge always lowers it; after the loop it holds the
    // shortest edge length.
    double shortest = std::numeric_limits<double>::max();
    for (const auto& [start, end] : edges) {
        shortest = std::min(shortest, point_point_distance(points[start], points[end]));
    }
    std::optional<local_index_t> nearest;
    // The threshold shrinks to each accepted distance, so the scan ends on the nearest vertex, and
    // on a tie the later vertex wins because of <=. Example: edges of lengths 2 and 5 give 0.02,
    // so a vertex 0.01 away is returned and one 0.03 away is not.
    double nearest_distance = SNAPPING_RELATIVE_DISTANCE * shortest;
    for (local_index_t vertex = 0; vertex < points.size(); ++vertex) {
        const auto distance = point_point_distance(points[vertex], point);
        // A zero shortest edge makes the threshold zero; this test keeps even a coincident point
        // from snapping on such an element.
        if (distance <= nearest_distance && shortest > 0) {
            nearest = vertex;
            nearest_distance = distance;
        }
    }
    return nearest;
}

}  // namespace

template <index_t D>
std::optional<local_index_t> snapping_detection(const EdgedCurve<D>& mesh, index_t edge,
                                                const Point<D>& point) {
    const auto vertices = mesh.edge_vertices(edge);
    const std::array<Point<D>, 2> points{mesh.point(vertices[0]),
                                         mesh.point(vertices[1])};
    const std::array<std::pair<local_index_t, local_index_t>, 1> edges{{{0, 1}}};
    return nearest_close_vertex<D>(points, edges, point);
}

template <index_t D>
std::optional<local_index_t> snapping_detection(const SurfaceMesh<D>& mesh,
                                                index_t polygon, const Point<D>& point) {
    absl::InlinedVector<Point<D>, 4> points;
    absl::InlinedVector<std::pair<local_index_t, local_index_t>, 4> edges;
    const auto vertices = mesh.polygon_vertices(polygon);
    for (local_index_t vertex = 0; vertex < vertices.size(); ++vertex) {
        points.push_back(mesh.point(vertices[vertex]));
        // Each vertex is linked to the next one and the modulo closes the loop: a triangle gives
        // (0,1), (1,2), (2,0).
        edges.emplace_back(vertex,
                           static_cast<local_index_t>((vertex + 1) % vertices.size()));
    }
    return nearest_close_vertex<D>(points, edges, point);
}

template <index_t D>
std::optional<local_index_t> snapping_detection(const SolidMesh<D>& mesh,
                                                index_t polyhedron,
                                                const Point<D>& point) {
    absl::InlinedVector<Point<D>, 8> points;
    for (const auto vertex : mesh.polyhedron_vertices(polyhedron)) {
        points.push_back(mesh.point(vertex));
    }
    const auto& descriptor = mesh.polyhedron_descriptor(polyhedron);
    absl::InlinedVector<std::pair<local_index_t, local_index_t>, 12> edges;
    // Edges come from the polyhedron's descriptor as pairs of local vertices, indexing `points` in
    // polyhedron_vertices order.
    for (local_index_t edge = 0; edge < descriptor.nb_edges; ++edge) {
        edges.emplace_back(descriptor.edge_vertices[edge][0],
                           descriptor.edge_vertices[edge][1]);
    }
    return nearest_close_vertex<D>(points, edges, point);
}

// Only the three-dimensional forms are compiled here, so calls with another D have no definition
// to link against.
template std::optional<local_index_t> snapping_detection(const EdgedCurve<3>&, index_t,
                                                         const Point<3>&);
template std::optional<local_index_t> snapping_detection(const SurfaceMesh<3>&, index_t,
                                                         const Point<3>&);
template std::optional<local_index_t> snapping_detection(const SolidMesh<3>&, index_t,
                                                         const Point<3>&);

}  // namespace ostra::detail
