/*
 * Inserts sampled points into the lines, surfaces and blocks of the sampling model, holding the
 * data's mutex for each component. Every point is offered to a list of candidate elements; an
 * element takes it by snapping it to one of its own vertices when close enough, or else by
 * splitting the lowest-dimensional part the point lies on whose split is valid: an edge, then a
 * facet, then the element itself. Each vertex that takes a point, new or snapped to, is collected
 * and tagged once the component is done.
 */
#include "platform/remeshing/point_insertion.h"

#include <mutex>
#include <optional>

#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/modification/snapping_detection.h"
#include "platform/modification/split_validity.h"

namespace ostra {
namespace {

// A point taken by an element: the component mesh vertex that stands for it
// and the elements around it that become the next candidates.
struct Taken {
    // Index in the component's own mesh, not the model's unique vertex.
    index_t vertex;
    std::vector<index_t> around;
    // True when the point merged into an existing vertex: counted as snapped rather than inserted.
    bool snapped;
};

template <typename Record>
std::optional<Taken> taken_by_split(const BRepSplitInfo<Record>& info,
                                    const uuid& component,
                                    std::vector<index_t>& new_vertices) {
    // The unique vertex is recorded before the component lookup, so it is tagged even when this
    // component has no record of the split.
    new_vertices.push_back(info.unique_vertex);
    const auto records = info.component_records.find(component);
    if (records == info.component_records.end() || records->second.empty())
        return std::nullopt;
    // Only the component's first record is read; for an edge split, the elements on both sides of
    // the new vertex become candidates.
    const auto& record = records->second.front();
    Taken taken{record.vertex, {}, false};
    if constexpr (std::is_same_v<Record, BRepSplitEdgeRecord>) {
        taken.around = record.start_elements;
        taken.around.insert(taken.around.end(), record.end_elements.begin(),
                            record.end_elements.end());
    } else {
        taken.around = record.elements;
    }
    return taken;
}

// Inserts the points in order, each into the first candidate that takes it
// (attempt(candidate, point) -> optional Taken); the candidates that refused
// stay first for the next point, then the elements around the new vertex,
// then the untried ones.
template <typename Attempt>
void insert_points(std::vector<index_t> candidates, const std::vector<Point<3>>& points,
                   const Attempt& attempt, PointInsertionStatistics& statistics) {
    for (const auto& point : points) {
        std::optional<Taken> taken;
        std::size_t position = 0;
        // The loop increments once more after a candidate takes the point, so position ends one
        // past it. With candidates [a, b, c, d] and b taking the point, next becomes [a], then b's
        // around, then [c, d]: b returns only through around, as a snapped element does.
        for (; position < candidates.size() && !taken; ++position) {
            taken = attempt(candidates[position], point);
        }
        // A point no candidate takes is dropped and counted; the list stays as it was.
        if (!taken) {
            ++statistics.nb_dropped;
            continue;
        }
        ++(taken->snapped ? statistics.nb_snapped : statistics.nb_inserted);
        std::vector<index_t> next(candidates.begin(), candidates.begin() + position - 1);
        next.insert(next.end(), taken->around.begin(), taken->around.end());
        next.insert(next.end(), candidates.begin() + position, candidates.end());
        candidates = std::move(next);
    }
}

template <typename Component>
Taken snapped_to(SamplingData<BRep>& data, const Component& component, index_t element,
                 index_t vertex, std::vector<index_t>& new_vertices) {
    // The existing vertex is tagged like a new one, and the unchanged element is the only
    // neighbour offered to the next point.
    new_vertices.push_back(
        data.model().brep().unique_vertex({component.component_id(), vertex}));
    return {vertex, {element}, true};
}

}  // namespace

PointInsertionStatistics insert_line_points(SamplingData<BRep>& data, const Line3D& line,
                                            const LineRemesherOutput<3>& points) {
    const auto& model = data.model().brep();
    const auto& mesh = line.mesh();
    PointInsertionStatistics statistics;
    std::vector<index_t> new_vertices;
    const auto attempt = [&](index_t edge,
                             const Point<3>& point) -> std::optional<Taken> {
        // An inactive edge refuses; a point near an end snaps to it before any split is
        // considered, and an invalid split refuses too.
        if (!data.modifier().is_edge_active(line, edge)) return std::nullopt;
        if (const auto local = detail::snapping_detection(mesh, edge, point)) {
            return snapped_to(data, line, edge, mesh.edge_vertex({edge, *local}),
                              new_vertices);
        }
        if (!is_split_edge_valid(model, line, edge, point)) return std::nullopt;
        return taken_by_split(data.modifier().split_edge(line, edge, point), line.id(),
                              new_vertices);
    };
    // One lock covers every split of the line and the tagging after them.
    const std::lock_guard lock{data.mutex()};
    for (const auto& [edge, edge_points] : points) {
        // Each edge's points start from that edge alone; after a split, the edges on both sides of
        // the new vertex join the list, so later points of the same edge reach the pieces.
        insert_points({edge}, edge_points, attempt, statistics);
    }
    data.tag_unique_vertices(new_vertices);
    return statistics;
}

PointInsertionStatistics insert_surface_points(SamplingData<BRep>& data,
                                               const Surface3D& surface,
                                               const Sampler<Edge>::Result& points) {
    const auto& model = data.model().brep();
    const auto& mesh = surface.mesh();
    PointInsertionStatistics statistics;
    std::vector<index_t> new_vertices;
    const auto attempt = [&](index_t triangle,
                             const Point<3>& point) -> std::optional<Taken> {
        if (!data.modifier().is_polygon_active(surface, triangle)) return std::nullopt;
        if (const auto local = detail::snapping_detection(mesh, triangle, point)) {
            return snapped_to(data, surface, triangle,
                              mesh.polygon_vertex({triangle, *local}), new_vertices);
        }
        // A point within ON_ELEMENT of an edge splits that edge when valid; if no edge qualifies,
        // including when a near edge's split is invalid, the triangle itself is split or the point
        // refused.
        for (local_index_t e = 0; e < 3; ++e) {
            const PolygonEdge edge{triangle, e};
            const auto ends = mesh.polygon_edge_vertices(edge);
            const OwnerSegment<3> segment{mesh.point(ends[0]), mesh.point(ends[1])};
            if (point_segment_distance(point, segment).distance > ON_ELEMENT ||
                !is_split_edge_valid(model, surface, edge, point)) {
                continue;
            }
            return taken_by_split(data.modifier().split_edge(surface, edge, point),
                                  surface.id(), new_vertices);
        }
        if (!is_split_triangle_valid(model, surface, triangle, point))
            return std::nullopt;
        return taken_by_split(data.modifier().split_triangle(surface, triangle, point),
                              surface.id(), new_vertices);
    };
    const std::lock_guard lock{data.mutex()};
    for (const auto& [triangle, triangle_points] : points) {
        // Candidates start from what data.updated_triangles gives for each triangle the sampler
        // named.
        insert_points(data.updated_triangles(surface, triangle), triangle_points, attempt,
                      statistics);
    }
    data.tag_unique_vertices(new_vertices);
    return statistics;
}

namespace {

// The six edges of a tetrahedron, each named once through a facet.
std::vector<PolyhedronFacetEdge> tetrahedron_edges(const SolidMesh<3>& mesh,
                                                   index_t tetrahedron) {
    // Four facets of three edges each name twelve edges, each of the six twice; sorting the end
    // pair makes both namings equal, so the linear search keeps the first, in facet order.
    std::vector<PolyhedronFacetEdge> edges;
    std::vector<std::array<index_t, 2>> seen;
    for (local_index_t f = 0; f < 4; ++f) {
        for (local_index_t e = 0; e < 3; ++e) {
            const PolyhedronFacetEdge edge{{tetrahedron, f}, e};
            auto ends = mesh.polyhedron_facet_edge_vertices(edge);
            if (ends[0] > ends[1]) std::swap(ends[0], ends[1]);
            if (std::find(seen.begin(), seen.end(), ends) != seen.end()) continue;
            seen.push_back(ends);
            edges.push_back(edge);
        }
    }
    return edges;
}

}  // namespace

PointInsertionStatistics insert_block_points(SamplingData<BRep>& data,
                                             const Block3D& block,
                                             const Sampler<Triangle>::Result& points) {
    const auto& model = data.model().brep();
    const auto& mesh = block.mesh();
    PointInsertionStatistics statistics;
    std::vector<index_t> new_vertices;
    const auto attempt = [&](index_t tetrahedron,
                             const Point<3>& point) -> std::optional<Taken> {
        if (!data.modifier().is_tetrahedron_active(block, tetrahedron))
            return std::nullopt;
        if (const auto local = detail::snapping_detection(mesh, tetrahedron, point)) {
            return snapped_to(data, block, tetrahedron,
                              mesh.polyhedron_vertex({tetrahedron, *local}),
                              new_vertices);
        }
        // Same order as for triangles, one dimension up: an edge split first, then a facet split,
        // then the tetrahedron split; the edge list is rebuilt on each attempt.
        for (const auto& edge : tetrahedron_edges(mesh, tetrahedron)) {
            const auto ends = mesh.polyhedron_facet_edge_vertices(edge);
            const OwnerSegment<3> segment{mesh.point(ends[0]), mesh.point(ends[1])};
            if (point_segment_distance(point, segment).distance > ON_ELEMENT ||
                !is_split_edge_valid(model, block, edge, point)) {
                continue;
            }
            return taken_by_split(data.modifier().split_edge(block, edge, point),
                                  block.id(), new_vertices);
        }
        for (local_index_t f = 0; f < 4; ++f) {
            const PolyhedronFacet facet{tetrahedron, f};
            const auto vertices = mesh.polyhedron_facet_vertices(facet);
            const OwnerTriangle<3> shape{mesh.point(vertices[0]), mesh.point(vertices[1]),
                                         mesh.point(vertices[2])};
            if (point_triangle_distance(point, shape).distance > ON_ELEMENT ||
                !is_split_facet_valid(model, block, facet, point)) {
                continue;
            }
            return taken_by_split(data.modifier().split_facet(block, facet, point),
                                  block.id(), new_vertices);
        }
        if (!is_split_tetrahedron_valid(model, block, tetrahedron, point))
            return std::nullopt;
        return taken_by_split(
            data.modifier().split_tetrahedron(block, tetrahedron, point), block.id(),
            new_vertices);
    };
    // The block's splits and tagging run under one lock, as for lines and surfaces.
    const std::lock_guard lock{data.mutex()};
    for (const auto& [tetrahedron, tetrahedron_points] : points) {
        insert_points(data.updated_tetrahedra(block, tetrahedron), tetrahedron_points,
                      attempt, statistics);
    }
    data.tag_unique_vertices(new_vertices);
    return statistics;
}

}  // namespace ostra
