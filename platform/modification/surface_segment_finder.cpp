/*
 * Finds the path across a triangulated surface from vertex a to vertex b that follows the plane
 * through a, b and a third point, listing each vertex and edge the plane passes on the way.
 * SurfaceSegmentFinder3D builds the third point from a given plane, and SegmentWalk walks the
 * mesh. Each step either leaves a vertex through the best-aligned triangle or crosses an edge into
 * the next triangle. A per-triangle visited mask keeps the walk from entering any triangle twice.
 */
#include "platform/modification/surface_segment_finder.h"

#include <vector>

#include "platform/core/geometry/orientation_predicates.h"

namespace ostra {
namespace {

// Where the walk stands: on a vertex, or on an edge it is crossing (in the
// triangle it is leaving).
struct WalkState {
    // NO_ID while the walk is crossing an edge rather than standing on a vertex.
    index_t vertex{NO_ID};
    PolygonEdge edge;
};

class SegmentWalk {
public:
    SegmentWalk(const SurfaceMesh<3>& mesh, index_t a, index_t b, const Point<3>& third)
        : mesh_(mesh),
          a_(mesh.point(a)),
          b_(b),
          third_(third),
          direction_(mesh.point(a), mesh.point(b)),
          visited_(mesh.nb_polygons(), false) {}

    // The returned items hold every vertex and edge passed, but neither a nor b.
    std::optional<std::vector<SurfacePathItem>> run(index_t a) {
        std::vector<SurfacePathItem> items;
        WalkState state{a, {}};
        // Each step either marks a new triangle visited or stands on a new vertex, so this bound
        // ends a walk that would otherwise cycle.
        for (index_t step = 0; step <= mesh_.nb_polygons() + mesh_.nb_vertices();
             ++step) {
            const auto next = state.vertex != NO_ID ? leave_vertex(state.vertex)
                                                    : cross_edge(state.edge);
            // A dead end is a boundary, an inactive or non-triangle polygon, an already visited
            // triangle, or no forward way out of a vertex.
            if (!next) return std::nullopt;
            if (next->vertex == b_) return items;
            items.push_back({next->vertex, next->edge});
            state = *next;
        }
        return std::nullopt;
    }

private:
    Sign side(index_t vertex) const {
        // Exact orientation test, so a vertex counts as on the plane only when it lies exactly on
        // it.
        return orient3d(a_, mesh_.point(b_), third_, mesh_.point(vertex));
    }

    // How far along the segment's direction a point lies from `from`, over
    // the point's distance: the cosine of the step's angle to the segment.
    double alignment(const Point<3>& from, const Point<3>& to) const {
        const Vector<3> step{from, to};
        const auto length = step.length() * direction_.length();
        // A zero-length step gets -1 so that leave_vertex never picks it.
        return length > 0 ? step.dot(direction_) / length : -1.;
    }

    Point<3> crossing_point(index_t x, index_t y) const {
        const Vector<3> normal =
            Vector<3>{a_, mesh_.point(b_)}.cross(Vector<3>{a_, third_});
        const auto dx = Vector<3>{a_, mesh_.point(x)}.dot(normal);
        const auto dy = Vector<3>{a_, mesh_.point(y)}.dot(normal);
        // t is the ratio of the signed distances to the plane. For example, dx = 2 and dy = -1
        // give t = 2/3. Equal distances fall back to the midpoint rather than dividing by zero.
        const auto t = dx == dy ? 0.5 : dx / (dx - dy);
        return mesh_.point(x) + Vector<3>{mesh_.point(x), mesh_.point(y)} * t;
    }

    bool is_usable(index_t polygon) const {
        return mesh_.nb_polygon_vertices(polygon) == 3 && !visited_[polygon] &&
               mesh_.is_polygon_active(polygon);
    }

    // Among the triangles around the vertex, the way on best aligned with
    // the segment: a neighbour vertex on the plane, or an opposite edge the
    // plane cuts.
    std::optional<WalkState> leave_vertex(index_t vertex) {
        const auto from = mesh_.point(vertex);
        std::optional<WalkState> best;
        // Starting at 0 admits only ways that head forward, with a positive cosine. On ties the
        // first way found is kept.
        double best_alignment = 0.;
        index_t best_polygon = NO_ID;
        const auto consider = [&](const WalkState& state, const Point<3>& at,
                                  index_t polygon) {
            const auto value = alignment(from, at);
            if (value > best_alignment) {
                best_alignment = value;
                best = state;
                best_polygon = polygon;
            }
        };
        for (const auto& corner : mesh_.polygons_around_vertex(vertex)) {
            if (!is_usable(corner.polygon)) continue;
            const auto x_id = static_cast<local_index_t>((corner.vertex_id + 1) % 3);
            const auto y_id = static_cast<local_index_t>((corner.vertex_id + 2) % 3);
            const auto x = mesh_.polygon_vertex({corner.polygon, x_id});
            const auto y = mesh_.polygon_vertex({corner.polygon, y_id});
            // Any usable triangle around the vertex that holds b ends the walk at once.
            if (x == b_ || y == b_) return WalkState{b_, {}};
            const auto side_x = side(x);
            const auto side_y = side(y);
            if (side_x == Sign::zero) {
                // Vertex ways pass NO_ID, so the triangle is not marked visited and stays usable
                // later.
                consider({x, PolygonEdge{corner.polygon, x_id}}, mesh_.point(x), NO_ID);
            }
            if (side_y == Sign::zero) {
                consider({y, PolygonEdge{corner.polygon, y_id}}, mesh_.point(y), NO_ID);
            }
            if (side_x != Sign::zero && side_y == opposite(side_x)) {
                consider({NO_ID, PolygonEdge{corner.polygon, x_id}}, crossing_point(x, y),
                         corner.polygon);
            }
        }
        // Only the triangle whose opposite edge the walk will cross is marked as used.
        if (best_polygon != NO_ID) visited_[best_polygon] = true;
        return best;
    }

    // Enters the triangle across the edge and finds where the plane leaves
    // it: through its third vertex or one of its two other edges.
    std::optional<WalkState> cross_edge(const PolygonEdge& edge) {
        const auto entered = mesh_.polygon_adjacent_edge(edge);
        if (!entered || !is_usable(entered->polygon)) return std::nullopt;
        visited_[entered->polygon] = true;
        const auto polygon = entered->polygon;
        const auto next_id = static_cast<local_index_t>((entered->edge_id + 1) % 3);
        const auto third_id = static_cast<local_index_t>((entered->edge_id + 2) % 3);
        const auto third = mesh_.polygon_vertex({polygon, third_id});
        if (third == b_) return WalkState{b_, {}};
        const auto side_third = side(third);
        if (side_third == Sign::zero)
            return WalkState{third, PolygonEdge{polygon, third_id}};
        const auto next = mesh_.polygon_vertex({polygon, next_id});
        // next and third are the entered triangle's vertices after the entry edge. If they
        // straddle the plane, the walk leaves through the edge that joins them. Otherwise it
        // leaves through the edge from third back to the entry edge.
        if (side(next) == opposite(side_third)) {
            return WalkState{NO_ID, PolygonEdge{polygon, next_id}};
        }
        return WalkState{NO_ID, PolygonEdge{polygon, third_id}};
    }

    const SurfaceMesh<3>& mesh_;
    Point<3> a_;
    // Kept as an index because the walk compares vertex ids against it.
    index_t b_;
    Point<3> third_;
    Vector<3> direction_;
    // One flag per polygon, indexed by polygon id.
    std::vector<bool> visited_;
};

}  // namespace

// The third point is a offset by the plane normal crossed with a-b. It is never equal to a when
// a-b is not parallel to the normal.
SurfaceSegmentFinder3D::SurfaceSegmentFinder3D(const SurfaceMesh<3>& mesh, index_t a,
                                               index_t b, const Plane& plane)
    : mesh_(mesh),
      a_(a),
      b_(b),
      third_point_(mesh.point(a) +
                   plane.normal.cross(Vector<3>{mesh.point(a), mesh.point(b)})) {}

std::optional<std::vector<SurfacePathItem>> SurfaceSegmentFinder3D::find_path() const {
    // A path from a vertex to itself is refused.
    if (a_ == b_) return std::nullopt;
    return SegmentWalk{mesh_, a_, b_, third_point_}.run(a_);
}

}  // namespace ostra
