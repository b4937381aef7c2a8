/*
 * Keeps a frozen copy of each line and surface of a model and answers nearest-point and flatness
 * queries against it. The constructor copies each active line edge and each active surface
 * triangle into one Shape per component. build_tree then indexes those segments or triangles in an
 * AABB tree and records whether the shape is flat. nearest_point asks the tree for the closest
 * simplex and measures the true distance to that segment or triangle. project picks which shape a
 * unique vertex belongs to from the component types of its mesh vertices.
 */
#include "platform/remeshing/reference_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra {
namespace {

// Points farther than this share of a shape's extent from its line or plane
// make it curved: rounding leaves planar faces flatter than that.
constexpr double FLATNESS_TOLERANCE = 1e-10;

// The direction of the shape's line (two points a simplex) or the normal
// of its plane (three), from its longest segment or largest triangle.
template <typename Shape>
std::optional<Vector<3>> shape_axis(const Shape& shape) {
    // n is 2 for lines and 3 for surfaces, and the points hold n consecutive entries per simplex,
    // so `first` steps from one simplex to the next.
    const auto n = shape.nb_simplex_points;
    Vector<3> axis;
    for (std::size_t first = 0; first < shape.points.size(); first += n) {
        const Vector<3> side{shape.points[first], shape.points[first + 1]};
        // For a triangle, the cross product of two sides is a normal whose length is twice its
        // area, so the largest triangle wins. For a segment, the side itself is the line
        // direction, so the longest segment wins.
        const auto candidate =
            n == 2 ? side
                   : side.cross(Vector<3>{shape.points[first], shape.points[first + 2]});
        if (candidate.length2() > axis.length2()) axis = candidate;
    }
    // When no axis comes out of this, is_flat_shape counts the shape as flat.
    return axis.unit();
}

// Whether every point lies on the line or plane through the first point
// along (or across) the shape's axis.
template <typename Shape>
bool is_flat_shape(const Shape& shape) {
    if (shape.points.empty()) return true;
    const auto axis = shape_axis(shape);
    if (!axis) return true;
    // The tolerance scales with the shape's size: a bounding-box diagonal of 100 gives 1e-8. The
    // tree must already be built, because its bounding box is read here.
    const auto tolerance =
        FLATNESS_TOLERANCE * shape.tree.bounding_box().diagonal().length();
    const auto& origin = shape.points.front();
    return std::all_of(shape.points.begin(), shape.points.end(), [&](const Point<3>& p) {
        const Vector<3> offset{origin, p};
        // For a line, the distance is the length of the part of the offset across the axis. For a
        // surface, it is the offset's component along the normal.
        const auto distance = shape.nb_simplex_points == 2
                                  ? (offset - *axis * offset.dot(*axis)).length()
                                  : std::fabs(offset.dot(*axis));
        return distance <= tolerance;
    });
}

template <typename Shape>
void build_tree(Shape& shape) {
    // There is one box per simplex, in the order of the points, so the tree's element index is the
    // simplex index that nearest_point uses to reach the points.
    std::vector<BoundingBox<3>> boxes;
    const auto n = shape.nb_simplex_points;
    for (std::size_t first = 0; first < shape.points.size(); first += n) {
        BoundingBox<3> box;
        for (std::size_t v = first; v < first + n; ++v) box.add_point(shape.points[v]);
        boxes.push_back(box);
    }
    shape.tree = AABBTree3D{boxes};
    // This runs after the tree is assigned, because flatness reads the tree's bounding box.
    shape.flat = is_flat_shape(shape);
}

}  // namespace

ReferenceGeometry::ReferenceGeometry(const BRep& model) {
    for (const auto& line : model.lines()) {
        auto& shape = shapes_[line.id()];
        shape.nb_simplex_points = 2;
        const auto& mesh = line.mesh();
        for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
            if (!mesh.is_edge_active(edge)) continue;
            for (const auto vertex : mesh.edge_vertices(edge)) {
                // Both ends of each active edge are copied, so a vertex shared by two edges is
                // stored twice. This keeps the points in pairs, one pair per segment.
                shape.points.push_back(mesh.point(vertex));
            }
        }
        build_tree(shape);
    }
    for (const auto& surface : model.surfaces()) {
        auto& shape = shapes_[surface.id()];
        shape.nb_simplex_points = 3;
        const auto& mesh = surface.mesh();
        for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
            if (!mesh.is_polygon_active(polygon)) continue;
            const auto vertices = mesh.polygon_vertices(polygon);
            // Only triangles are copied; other polygons leave no trace in the shape.
            if (vertices.size() != 3) continue;
            for (const auto vertex : vertices) shape.points.push_back(mesh.point(vertex));
        }
        build_tree(shape);
    }
}

Point<3> ReferenceGeometry::nearest_point(const Shape& shape,
                                          const Point<3>& point) const {
    const auto* points = shape.points.data();
    const auto n = shape.nb_simplex_points;
    const auto closest = shape.tree.closest_element_box(point, [&](const Point<3>& query,
                                                                   index_t simplex) {
        // `simplex` is an index of the boxes built in build_tree, and that simplex's points start
        // at simplex * n.
        const auto* p = points + static_cast<std::size_t>(simplex) * n;
        const auto distance =
            n == 2 ? point_segment_distance(query, OwnerSegment<3>{p[0], p[1]})
                   : point_triangle_distance(query, OwnerTriangle<3>{p[0], p[1], p[2]});
        return std::make_pair(distance.distance, distance.closest_point);
    });
    // An empty shape has no closest element, so the point is returned unchanged.
    return closest.element == NO_ID ? point : closest.nearest_point;
}

Point<3> ReferenceGeometry::project(const BRep& model, index_t unique_vertex,
                                    const Point<3>& point) const {
    const ComponentID* line = nullptr;
    const ComponentID* surface = nullptr;
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto& type = vertex.component_id.type();
        if (type == ComponentType::corner()) {
            // A corner vertex is returned at its current position, whatever `point` says.
            return detail::unique_vertex_point(model, unique_vertex);
        }
        if (type == ComponentType::line() && line == nullptr) line = &vertex.component_id;
        if (type == ComponentType::surface() && surface == nullptr) {
            surface = &vertex.component_id;
        }
    }
    // A line wins over a surface even when the surface comes first among the component mesh
    // vertices. A vertex on neither keeps `point`.
    const auto* feature = line != nullptr ? line : surface;
    return feature == nullptr ? point : nearest_point(feature->id(), point);
}

bool ReferenceGeometry::is_flat(const uuid& component) const {
    const auto shape = shapes_.find(component);
    return shape == shapes_.end() || shape->second.flat;
}

Point<3> ReferenceGeometry::nearest_point(const uuid& component,
                                          const Point<3>& point) const {
    const auto shape = shapes_.find(component);
    return shape == shapes_.end() ? point : nearest_point(shape->second, point);
}

}  // namespace ostra
