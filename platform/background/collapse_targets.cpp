/*
 * Finds, for a unique vertex of a BRep, the neighbouring unique vertices reachable through active
 * mesh elements, and decides which of them the vertex may be collapsed onto. A single template
 * walks the active edges, polygons or tetrahedra around one component mesh vertex and reports the
 * unique vertex at each far end. Neighbour gathering, the joined test and target ranking are all
 * built on that walk. Targets are the neighbours shared by every component mesh vertex bound to
 * the unique vertex, ranked by the longest edge the collapse would leave. A separate shape test
 * measures how far the removed point would lie from the rebuilt lines and triangles.
 */
#include "platform/background/collapse_targets.h"

#include <algorithm>
#include <limits>

#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra::detail {

namespace {

// Calls `visit` with the unique vertex at the other end of each active edge
// of the component mesh at the vertex (once per element holding the edge)
// until it returns true; returns whether one did.
template <typename Visit>
bool visit_component_neighbours(const BRep& model, const BRepGeometricModifier& modifier,
                                const ComponentMeshVertex& vertex, const Visit& visit) {
    const auto& id = vertex.component_id.id();
    const auto& type = vertex.component_id.type();
    // Indexed by this component's mesh vertex, giving the unique vertex bound to it.
    const auto unique_vertices =
        model.vertex_identifier().component_unique_vertices(vertex.component_id);
    const auto at = [&](index_t mesh_vertex) { return visit(unique_vertices[mesh_vertex]); };
    // A corner matches none of the branches, so it visits nothing and returns false.
    if (type == ComponentType::line()) {
        const auto& line = model.line(id);
        for (const auto& around : line.mesh().edges_around_vertex(vertex.vertex)) {
            if (!modifier.is_edge_active(line, around.edge)) continue;
            // The local index 1 - vertex_id picks the other end: a vertex at end 0 reports end 1,
            // and a vertex at end 1 reports end 0.
            if (at(line.mesh().edge_vertex(
                    {around.edge, static_cast<local_index_t>(1 - around.vertex_id)})))
                return true;
        }
    } else if (type == ComponentType::surface()) {
        const auto& surface = model.surface(id);
        const auto& mesh = surface.mesh();
        for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
            if (!modifier.is_polygon_active(surface, around.polygon)) continue;
            // Only the next and previous vertices share an edge with the vertex, so on a quad the
            // opposite corner is not reported. A neighbour shared by two adjacent polygons is
            // reported twice. When the first call returns true, the second is never made.
            if (at(mesh.polygon_vertex(mesh.next_polygon_vertex(around))) ||
                at(mesh.polygon_vertex(mesh.previous_polygon_vertex(around))))
                return true;
        }
    } else if (type == ComponentType::block()) {
        const auto& block = model.block(id);
        for (const auto& around : block.mesh().polyhedra_around_vertex(vertex.vertex)) {
            if (!modifier.is_tetrahedron_active(block, around.polyhedron)) continue;
            // In a tetrahedron every other vertex shares an edge with this one, so all the
            // remaining vertices are reported.
            for (const auto other : block.mesh().polyhedron_vertices(around.polyhedron)) {
                if (other != vertex.vertex && at(other)) return true;
            }
        }
    }
    return false;
}

}  // namespace

std::vector<index_t> component_vertex_neighbours(const BRep& model,
                                                 const BRepGeometricModifier& modifier,
                                                 const ComponentMeshVertex& vertex) {
    // Each neighbour comes once per element around the vertex; one sort
    // removes the repeats.
    std::vector<index_t> neighbours;
    // The visitor always returns false, so the walk never stops early and every neighbour is
    // gathered.
    visit_component_neighbours(model, modifier, vertex, [&neighbours](index_t neighbour) {
        neighbours.push_back(neighbour);
        return false;
    });
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    return neighbours;
}

bool are_unique_vertices_joined(const BRep& model, const BRepGeometricModifier& modifier,
                                index_t unique_vertex, index_t other) {
    // A unique vertex may be bound to mesh vertices of several components. The loop stops at the
    // first component whose walk meets `other`, so nothing is gathered or sorted.
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        if (visit_component_neighbours(model, modifier, vertex,
                                       [other](index_t neighbour) { return neighbour == other; }))
            return true;
    }
    return false;
}

const Point<3>& unique_vertex_point(const BRep& model, index_t unique_vertex) {
    // Reads the point from the first bound component mesh vertex and ignores the others. It needs
    // at least one bound vertex, since front() of an empty list is undefined.
    const auto& vertex = model.component_mesh_vertices(unique_vertex).front();
    const auto& id = vertex.component_id.id();
    const auto& type = vertex.component_id.type();
    if (type == ComponentType::corner())
        return model.corner(id).mesh().point(vertex.vertex);
    if (type == ComponentType::line()) return model.line(id).mesh().point(vertex.vertex);
    if (type == ComponentType::surface())
        return model.surface(id).mesh().point(vertex.vertex);
    // Any type other than corner, line or surface is read as a block.
    return model.block(id).mesh().point(vertex.vertex);
}

std::vector<index_t> unique_vertex_neighbours(const BRep& model,
                                              const BRepGeometricModifier& modifier,
                                              index_t unique_vertex) {
    std::vector<index_t> result;
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto neighbours = component_vertex_neighbours(model, modifier, vertex);
        result.insert(result.end(), neighbours.begin(), neighbours.end());
    }
    // Each per-component list is sorted, but their concatenation is not, so the union is sorted
    // and deduplicated again.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<index_t> border_constrained_collapse_targets(
    const BRep& model, const BRepGeometricModifier& modifier, index_t unique_vertex) {
    const auto& vertices = model.component_mesh_vertices(unique_vertex);
    // A unique vertex bound to nothing has no targets.
    if (vertices.empty()) return {};
    std::vector<index_t> targets;
    std::vector<index_t> all_neighbours;
    for (const auto& vertex : vertices) {
        // A single corner among the bound vertices rules out every target.
        if (vertex.component_id.type() == ComponentType::corner()) return {};
        const auto neighbours = component_vertex_neighbours(model, modifier, vertex);
        all_neighbours.insert(all_neighbours.end(), neighbours.begin(), neighbours.end());
        // The first component's neighbours seed the targets, and each later component intersects
        // them. Both inputs are sorted, as set_intersection needs, and its output stays sorted.
        // For example, a line vertex with neighbours {3,7} and a surface vertex with {3,5,7,9}
        // give targets {3,7}.
        if (&vertex == &vertices.front()) {
            targets = neighbours;
            continue;
        }
        std::vector<index_t> common;
        std::set_intersection(targets.begin(), targets.end(), neighbours.begin(),
                              neighbours.end(), std::back_inserter(common));
        targets = std::move(common);
    }
    std::sort(all_neighbours.begin(), all_neighbours.end());
    all_neighbours.erase(std::unique(all_neighbours.begin(), all_neighbours.end()),
                         all_neighbours.end());
    // Points are looked up once per neighbour, not once per target and neighbour pair; the
    // pointers refer to points stored in the model's meshes.
    std::vector<const Point<3>*> neighbour_points;
    neighbour_points.reserve(all_neighbours.size());
    for (const auto neighbour : all_neighbours) {
        neighbour_points.push_back(&unique_vertex_point(model, neighbour));
    }
    std::vector<std::pair<double, index_t>> ranked;
    for (const auto target : targets) {
        const auto& at = unique_vertex_point(model, target);
        double longest = 0;
        // Measures the longest distance from the target to every other neighbour. For example,
        // target 3 with neighbours 5 at distance 2 and 7 at distance 4 scores 4.
        for (std::size_t n = 0; n < all_neighbours.size(); ++n) {
            if (all_neighbours[n] == target) continue;
            longest = std::max(longest, point_point_distance(at, *neighbour_points[n]));
        }
        ranked.emplace_back(longest, target);
    }
    // Pairs sort by distance first and by index on ties, which gives a fixed order.
    std::sort(ranked.begin(), ranked.end());
    std::vector<index_t> result;
    for (const auto& entry : ranked) result.push_back(entry.second);
    return result;
}

bool collapse_keeps_shape(const BRep& model, index_t unique_vertex, index_t target) {
    return collapse_keeps_shape_within_share(model, unique_vertex, target,
                                             SHAPE_TOLERANCE);
}

bool collapse_keeps_shape_within_share(const BRep& model, index_t unique_vertex,
                                       index_t target, double share) {
    // The tolerance grows with the length of the collapse. At distance 2 with share 0.01, the
    // tolerance is 0.02; with share 0, it is 2e-6.
    return collapse_keeps_shape(
        model, unique_vertex, target,
        std::max(SHAPE_TOLERANCE, share) *
            point_point_distance(unique_vertex_point(model, unique_vertex),
                                 unique_vertex_point(model, target)));
}

bool collapse_keeps_shape(const BRep& model, index_t unique_vertex, index_t target,
                          double tolerance) {
    const auto& from = unique_vertex_point(model, unique_vertex);
    const auto& to = unique_vertex_point(model, target);
    // Rebuilds an element as it would be after the collapse: every mesh vertex bound to
    // `unique_vertex` takes the target's point.
    const auto moved = [&](const ComponentID& component, const VertexSet<3>& mesh,
                           index_t vertex) {
        return model.unique_vertex({component, vertex}) == unique_vertex
                   ? to
                   : mesh.point(vertex);
    };
    // Only line and surface meshes are tested; corner and block vertices pass unchecked.
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto& type = vertex.component_id.type();
        if (type == ComponentType::line()) {
            const auto& mesh = model.line(vertex.component_id.id()).mesh();
            double nearest = std::numeric_limits<double>::max();
            for (const auto& around : mesh.edges_around_vertex(vertex.vertex)) {
                const auto ends = mesh.edge_vertices(around.edge);
                const OwnerSegment<3> segment{moved(vertex.component_id, mesh, ends[0]),
                                              moved(vertex.component_id, mesh, ends[1])};
                // The edge between the vertex and the target shrinks to zero length and is
                // skipped. For a straight line a-v-b with v collapsed onto b, the remaining
                // segment a-b passes through v, so the distance is 0.
                if (segment.length() > 0) {
                    nearest =
                        std::min(nearest, point_segment_distance(from, segment).distance);
                }
            }
            // If every rebuilt edge had zero length, nearest stays at the largest double and the
            // test fails.
            if (nearest > tolerance) return false;
        } else if (type == ComponentType::surface()) {
            const auto& mesh = model.surface(vertex.component_id.id()).mesh();
            double nearest = std::numeric_limits<double>::max();
            for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
                // Only the first three vertices of each polygon are used, so each polygon is
                // tested as one triangle.
                const auto v = mesh.polygon_vertices(around.polygon);
                const OwnerTriangle<3> triangle{moved(vertex.component_id, mesh, v[0]),
                                                moved(vertex.component_id, mesh, v[1]),
                                                moved(vertex.component_id, mesh, v[2])};
                // Triangles that held both the vertex and the target collapse to zero area and are
                // skipped.
                if (triangle.area() > 0) {
                    nearest = std::min(nearest,
                                       point_triangle_distance(from, triangle).distance);
                }
            }
            if (nearest > tolerance) return false;
        }
    }
    // Reached only when every line and surface holding the vertex had some rebuilt element within
    // the tolerance.
    return true;
}

}  // namespace ostra::detail
