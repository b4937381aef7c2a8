/*
 * Collapses stray sampling vertices into target vertices, without moving the targets or collapsing
 * vertices that stand for element vertices. It also lists the unique vertices that lie along a
 * line between two given ones. collapse_into_nearest tries the targets nearest first.
 * collapse_clearing_neighbours wraps it and, when it fails, collapses free neighbours into the
 * vertex one at a time, retrying after each. line_vertices_between runs walk_line from each line
 * edge around `from`.
 */
#include "brep/sampling/stray_vertex_collapse.h"

#include <algorithm>
#include <cmath>

#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/component_type.h"
#include "platform/modification/edge_collapse.h"

namespace ostra::internal {
namespace {

// The unique vertices after `start` along the line mesh from `edge`, up to
// `to` (excluded); none when the walk ends elsewhere first.
std::optional<std::vector<index_t>> walk_line(const BRep& model, const Line3D& line,
                                              EdgeVertex start, index_t to,
                                              std::size_t max_edges) {
    const auto& mesh = line.mesh();
    std::vector<index_t> between;
    for (std::size_t step = 0; step < max_edges; ++step) {
        // Each step goes to the far end of `start.edge`. On a line a-b-c-d walked from a to d, the
        // steps meet b, then c, then d, and return {b, c}. With max_edges 2 the loop ends before d
        // and the result is none.
        const auto next =
            mesh.edge_vertex({start.edge, local_index_t(1 - start.vertex_id)});
        const auto unique_vertex = model.unique_vertex({line.component_id(), next});
        if (unique_vertex == to) return between;
        between.push_back(unique_vertex);
        const auto around = mesh.edges_around_vertex(next);
        // A free end (one edge) or a branching (more than two edges) ends the walk without
        // reaching `to`.
        if (around.size() != 2) return std::nullopt;
        start = around[0].edge == start.edge ? around[1] : around[0];
    }
    return std::nullopt;
}

// The unique vertices joined to `unique_vertex` by an active edge of a
// surface or block, that stand for no element vertex and lie on no line
// or corner, in index order.
std::vector<index_t> free_neighbours(
    const BRep& model, const BijectiveMapping<index_t, index_t>& element_vertices,
    index_t unique_vertex) {
    std::vector<index_t> neighbours;
    const auto add = [&](const ComponentID& component, index_t vertex) {
        const auto other = model.unique_vertex({component, vertex});
        // Each `return` drops this candidate: the vertex itself, an element vertex, or a vertex
        // also held by a component that is not a surface or block.
        if (other == unique_vertex || element_vertices.has_mapping_output(other)) return;
        for (const auto& holder : model.component_mesh_vertices(other)) {
            const auto& type = holder.component_id.type();
            if (type != ComponentType::surface() && type != ComponentType::block())
                return;
        }
        neighbours.push_back(other);
    };
    for (const auto& [component, vertex] : model.component_mesh_vertices(unique_vertex)) {
        if (component.type() == ComponentType::surface()) {
            const auto& mesh = model.surface(component.id()).mesh();
            for (const auto& around : mesh.polygons_around_vertex(vertex)) {
                if (!mesh.is_polygon_active(around.polygon)) continue;
                for (const auto other : mesh.polygon_vertices(around.polygon))
                    add(component, other);
            }
        } else if (component.type() == ComponentType::block()) {
            const auto& mesh = model.block(component.id()).mesh();
            for (const auto& around : mesh.polyhedra_around_vertex(vertex)) {
                if (!mesh.is_polyhedron_active(around.polyhedron)) continue;
                for (const auto other : mesh.polyhedron_vertices(around.polyhedron))
                    add(component, other);
            }
        }
    }
    // A vertex is met through several polygons, polyhedra and components, so duplicates are
    // removed after sorting.
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    return neighbours;
}

}  // namespace

bool collapse_clearing_neighbours(
    BRepGeometricModifier& modifier,
    const BijectiveMapping<index_t, index_t>& element_vertices, index_t unique_vertex,
    absl::Span<const index_t> targets, index_t max_cleared, double neighbour_deviation) {
    if (collapse_into_nearest(modifier, element_vertices, unique_vertex, targets))
        return true;
    if (element_vertices.has_mapping_output(unique_vertex)) return false;
    const auto& model = modifier.model();
    const auto keeps_shape = [&](index_t neighbour) {
        return std::isinf(neighbour_deviation) ||
               detail::collapse_keeps_shape_within_share(model, neighbour, unique_vertex,
                                                         neighbour_deviation);
    };
    index_t nb_cleared = 0;
    // The list is computed once, before any neighbour is collapsed.
    for (const auto neighbour : free_neighbours(model, element_vertices, unique_vertex)) {
        // This is checked before each attempt, so at most max_cleared neighbours are collapsed.
        if (nb_cleared == max_cleared) return false;
        // The neighbour's only target is `unique_vertex`, so it merges at that vertex's point. A
        // neighbour refused by the shape check or by the collapse is skipped without counting.
        if (!keeps_shape(neighbour) || !collapse_into_nearest(modifier, element_vertices,
                                                              neighbour, {unique_vertex}))
            continue;
        ++nb_cleared;
        // A cleared neighbour may have been what blocked every target, so the direct collapse is
        // retried after each one.
        if (collapse_into_nearest(modifier, element_vertices, unique_vertex, targets))
            return true;
    }
    return false;
}

bool collapse_into_nearest(BRepGeometricModifier& modifier,
                           const BijectiveMapping<index_t, index_t>& element_vertices,
                           index_t unique_vertex, absl::Span<const index_t> targets) {
    if (element_vertices.has_mapping_output(unique_vertex)) return false;
    const auto& model = modifier.model();
    const auto& point = detail::unique_vertex_point(model, unique_vertex);
    // stable_sort keeps the caller's order among targets at equal distance.
    std::vector<index_t> by_distance{targets.begin(), targets.end()};
    std::stable_sort(by_distance.begin(), by_distance.end(), [&](index_t a, index_t b) {
        return point_point_distance(point, detail::unique_vertex_point(model, a)) <
               point_point_distance(point, detail::unique_vertex_point(model, b));
    });
    for (const auto target : by_distance) {
        const auto target_point = detail::unique_vertex_point(model, target);
        // The collapse is checked and done at the target's own point, so the target stays put.
        // Empty or all-invalid targets give false.
        if (!is_collapse_edge_valid(model, unique_vertex, target, target_point)) continue;
        modifier.collapse_edge(unique_vertex, target, target_point);
        return true;
    }
    return false;
}

std::optional<std::vector<index_t>> line_vertices_between(const BRep& model, index_t from,
                                                          index_t to,
                                                          std::size_t max_edges) {
    // Each edge around `from`, on each line holding it, starts one walk; the first walk to reach
    // `to` wins.
    for (const auto& start : model.component_mesh_vertices(from, ComponentType::line())) {
        const auto& line = model.line(start.component_id.id());
        for (const auto& edge : line.mesh().edges_around_vertex(start.vertex)) {
            if (auto between = walk_line(model, line, edge, to, max_edges))
                return between;
        }
    }
    return std::nullopt;
}

}  // namespace ostra::internal
