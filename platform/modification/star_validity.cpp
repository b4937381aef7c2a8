/*
 * Geometric tests for moving unique vertices of a model to a new point. keeps_orientations visits,
 * in every component mesh touching a moved vertex, the elements around it and compares each one's
 * shape before and after the move. stays_on_features requires the point to stay on each corner,
 * line and surface the vertex belongs to, by finding a nearby element around the given star
 * vertices within a tiny relative distance. longest_edge_length and distance_to_simplex are also
 * used by split validation.
 */
#include "platform/modification/star_validity.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/geometry/vector.h"
#include "platform/modification/element_star.h"
#include "platform/modification/surface_edge_swap.h"

namespace ostra::detail {
namespace {

// A billionth of the longest edge: a point 1e-9 off a segment of length 1 still counts as on it.
constexpr double ON_FEATURE_RELATIVE_TOLERANCE{1e-9};

using ElementPoints = absl::InlinedVector<Point<3>, 4>;

Vector<3> triangle_normal(const ElementPoints& points) {
    return Vector<3>{points[0], points[1]}.cross(Vector<3>{points[0], points[2]});
}

bool is_degenerate(const ElementPoints& points) {
    return is_degenerate_triangle(points[0], points[1], points[2]);
}

// A degenerate triangle (its vertex on its opposite edge, or nearly) has no
// side of its own, rounding turning its normal any way: it must come out
// facing the way its neighbours around the moved vertex face.
template <typename Facing>
bool is_triangle_kept(const ElementPoints& old_points, const ElementPoints& new_points,
                      const Facing& facing) {
    // facing is called only here, and only when the new triangle is non-degenerate, since
    // computing it visits the whole star.
    if (is_degenerate(old_points)) {
        return !is_degenerate(new_points) &&
               triangle_normal(new_points).dot(facing()) > 0.;
    }
    const Vector<3> normal = triangle_normal(old_points);
    // One normal above the centroid lies off the old triangle's plane; the new triangle must see
    // that same point on the same side, tested exactly with orient3d.
    const auto above = (old_points[0] + old_points[1] + old_points[2]) / 3. + normal;
    const auto before = orient3d(old_points[0], old_points[1], old_points[2], above);
    // A zero sign, rounding having put that point in the plane, refuses the move.
    return before != Sign::zero &&
           orient3d(new_points[0], new_points[1], new_points[2], above) == before;
}

// A flat tetrahedron must come out positive, as every tetrahedron is.
template <typename Facing>
bool is_element_kept(const ElementPoints& old_points, const ElementPoints& new_points,
                     const Facing& facing) {
    switch (old_points.size()) {
        case 2:
            return new_points[0] != new_points[1];
        case 3:
            return is_triangle_kept(old_points, new_points, facing);
        case 4: {
            auto before =
                orient3d(old_points[0], old_points[1], old_points[2], old_points[3]);
            // A flat tetrahedron is held to positive, so before is never zero below and a new flat
            // tetrahedron never matches.
            if (before == Sign::zero) before = Sign::positive;
            return orient3d(new_points[0], new_points[1], new_points[2], new_points[3]) ==
                   before;
        }
        default:
            // Any element of more than 4 vertices is never kept.
            return false;
    }
}

bool is_on_element(const Point<3>& point, const ElementPoints& points) {
    // Only segments and triangles can hold the point; larger polygons and tetrahedra always fail
    // this test.
    return points.size() <= 3 &&
           distance_to_simplex(point, points) <=
               ON_FEATURE_RELATIVE_TOLERANCE * longest_edge_length(points);
}

}  // namespace

// Maximum over every pair of points, six pairs for a tetrahedron; fewer than two points give 0.
double longest_edge_length(absl::Span<const Point<3>> points) {
    double longest = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            longest = std::max(longest, point_point_distance(points[i], points[j]));
        }
    }
    return longest;
}

double distance_to_simplex(const Point<3>& point, absl::Span<const Point<3>> points) {
    // Any size other than 2 or 3 is read as a tetrahedron from the first four points, so the span
    // must hold 2 to 4 points.
    switch (points.size()) {
        case 2:
            return point_segment_distance(point, OwnerSegment<3>{points[0], points[1]})
                .distance;
        case 3:
            return point_triangle_distance(
                       point, OwnerTriangle<3>{points[0], points[1], points[2]})
                .distance;
        default:
            return point_tetrahedron_distance(
                       point,
                       OwnerTetrahedron{points[0], points[1], points[2], points[3]})
                .distance;
    }
}

bool keeps_orientations(const BRep& model, absl::Span<const index_t> moved,
                        const Point<3>& point) {
    const auto is_moved = [moved](index_t unique_vertex) {
        return std::find(moved.begin(), moved.end(), unique_vertex) != moved.end();
    };
    // Set false by the first element not kept; visits after that return at once, and the loops
    // stop once the component is done.
    bool kept = true;
    for (const auto unique_vertex : moved) {
        for (const auto& [component, vertex] :
             model.component_mesh_vertices(unique_vertex)) {
            const auto bound =
                model.vertex_identifier().component_unique_vertices(component);
            with_component_mesh(model, component, [&](const auto& mesh) {
                // The mean of the unit normals of the triangles around the
                // vertex that have one, for the degenerate ones.
                const auto facing = [&mesh, vertex]() {
                    // Summed, not averaged: only the sign of its dot product is used, and dividing
                    // by the count would not change that sign.
                    Vector<3> sum;
                    visit_elements_around(
                        mesh, vertex, [&](index_t, absl::Span<const index_t> vertices) {
                            // Only triangles contribute, so around quads or in a block mesh
                            // nothing is added.
                            if (vertices.size() != 3) return;
                            ElementPoints points;
                            for (const auto v : vertices) points.push_back(mesh.point(v));
                            if (is_degenerate(points)) return;
                            const auto normal = triangle_normal(points);
                            sum += normal * (1. / normal.length());
                        });
                    return sum;
                };
                visit_elements_around(
                    mesh, vertex, [&](index_t, absl::Span<const index_t> vertices) {
                        if (!kept) return;
                        const auto nb_moved =
                            std::count_if(vertices.begin(), vertices.end(),
                                          [&](index_t v) { return is_moved(bound[v]); });
                        // Elements holding two or more moved vertices would get all of them at
                        // `point`; they are left unchecked.
                        if (nb_moved > 1) return;
                        ElementPoints old_points;
                        ElementPoints new_points;
                        for (const auto v : vertices) {
                            old_points.push_back(mesh.point(v));
                            // Every moved vertex goes to the same point.
                            new_points.push_back(is_moved(bound[v]) ? point
                                                                    : mesh.point(v));
                        }
                        kept = is_element_kept(old_points, new_points, facing);
                    });
            });
            if (!kept) return false;
        }
    }
    return true;
}

bool stays_on_features(const BRep& model, index_t unique_vertex,
                       absl::Span<const index_t> stars, const Point<3>& point) {
    // Every component the unique vertex belongs to must accept the point.
    for (const auto& [component, vertex] : model.component_mesh_vertices(unique_vertex)) {
        const auto dimension = component.type().dimension();
        if (dimension == 0) {
            // A corner cannot move: the point must equal its position exactly.
            if (model.corner(component.id()).mesh().point(vertex) != point) return false;
            continue;
        }
        // Blocks impose nothing; only corners, lines and surfaces constrain the point.
        if (dimension == 3) continue;
        bool found = false;
        for (const auto star : stars) {
            // The mesh vertices standing for each star unique vertex in this component; the point
            // must lie on some element around one of them.
            for (const auto centre :
                 model.component_mesh_vertices(star, component.id())) {
                with_component_mesh(model, component, [&](const auto& mesh) {
                    visit_elements_around(
                        mesh, centre, [&](index_t, absl::Span<const index_t> vertices) {
                            ElementPoints points;
                            for (const auto v : vertices) points.push_back(mesh.point(v));
                            // Once an element is found, the || skips the remaining distance
                            // computations.
                            found = found || is_on_element(point, points);
                        });
                });
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace ostra::detail
