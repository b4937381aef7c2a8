/*
 * Relaxes a whole model in passes against a metric. Each pass splits edges longer than
 * max_edge_length at their middle and collapses edges shorter than min_edge_length. It then
 * relaxes blocks and surfaces, and finally moves vertices towards better positions kept on the
 * reference geometry. Each step works only on the vertices that StarChanges hands it for that
 * step, as a `near` mask. Edges near those vertices are gathered by NearEdges, from the whole
 * model or from the marked vertices' stars, and ranked by metric length. Passes stop at nb_passes
 * or after the first pass that changes nothing.
 */
#include "platform/remeshing/relax_model.h"

#include <algorithm>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/basic/timer.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/modification/edge_collapse.h"
#include "platform/modification/split_validity.h"
#include "platform/modification/star_validity.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/element_quality.h"
#include "platform/remeshing/relax_blocks.h"
#include "platform/remeshing/relax_surfaces.h"
#include "platform/remeshing/vertex_smoothing.h"

namespace ostra {
namespace {

// A move must raise the worst quality it touches by more than this.
constexpr double MIN_GAIN = 1e-6;

using UniqueEdge = std::array<index_t, 2>;

// This is an edge's length measured in the metric: its length divided by the metric's target
// length at its middle in its direction. An edge 2 long where the metric asks for 4 gives 0.5.
// Coincident ends give 0 without dividing.
double metric_length(const Metric<3>& metric, const Point<3>& a, const Point<3>& b) {
    const Vector<3> edge{a, b};
    const double length = edge.length();
    if (length == 0) return 0;
    return length / metric.length((a + b) / 2., edge / length);
}

double metric_length(const BRep& model, const Metric<3>& metric, const UniqueEdge& edge) {
    return metric_length(metric, detail::unique_vertex_point(model, edge[0]),
                         detail::unique_vertex_point(model, edge[1]));
}

// Whether the unique vertex is marked in `near` (vertices newer than the
// mask count as marked).
bool is_near(const std::vector<bool>& near, index_t unique_vertex) {
    // An empty mask therefore marks every vertex.
    return unique_vertex >= near.size() || near[unique_vertex];
}

// Gathers the edges of the component's elements with an end marked in
// `near`, as sorted unique vertices (an edge comes once per element holding
// it until sorted_edges()).
class NearEdges {
public:
    // `near` is held by reference, so the mask must outlive this object.
    explicit NearEdges(const std::vector<bool>& near) : near_(near) {}

    void add(absl::Span<const index_t> unique_vertices, index_t a, index_t b) {
        const auto u = unique_vertices[a];
        const auto v = unique_vertices[b];
        // Ends with no unique vertex, and edges folded onto a single unique vertex, are left out.
        // Storing (min, max) lets both directions of an edge meet as one entry.
        if (u != NO_ID && v != NO_ID && u != v &&
            (is_near(near_, u) || is_near(near_, v))) {
            edges_.push_back({std::min(u, v), std::max(u, v)});
        }
    }

    void add_line_edge(absl::Span<const index_t> unique_vertices,
                       const EdgedCurve<3>& mesh, index_t edge) {
        const auto ends = mesh.edge_vertices(edge);
        add(unique_vertices, ends[0], ends[1]);
    }

    void add_polygon_edges(absl::Span<const index_t> unique_vertices,
                           const SurfaceMesh<3>& mesh, index_t polygon) {
        const auto vertices = mesh.polygon_vertices(polygon);
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            // Each polygon side joins a vertex to the next one, and the last side wraps round to
            // the first vertex.
            add(unique_vertices, vertices[v], vertices[(v + 1) % vertices.size()]);
        }
    }

    void add_polyhedron_edges(absl::Span<const index_t> unique_vertices,
                              const SolidMesh<3>& mesh, index_t polyhedron) {
        for (const auto& edge : mesh.polyhedron_edges_vertices(polyhedron)) {
            add(unique_vertices, edge[0], edge[1]);
        }
    }

    // The edges gathered, each once, in increasing order. Grouped by their
    // first vertex, only the few second vertices of each are sorted: a
    // whole walk gathers six edges per tetrahedron, and one sort of them
    // all was a tenth of the relaxation.
    std::vector<UniqueEdge> sorted_edges(index_t nb_unique_vertices) const {
        // This is a counting sort on first vertices: starts[u + 1] first counts the edges starting
        // at u, then the prefix sum makes starts[u] the place where u's second vertices begin. For
        // edges (0,2), (0,1), (0,2), (1,3), starts becomes 0, 3, 4, 4 and so on. Every first
        // vertex must be below nb_unique_vertices.
        std::vector<index_t> starts(nb_unique_vertices + 1, 0);
        for (const auto& edge : edges_) ++starts[edge[0] + 1];
        for (index_t u = 0; u < nb_unique_vertices; ++u) starts[u + 1] += starts[u];
        std::vector<index_t> seconds(edges_.size());
        auto ends = starts;
        // `ends` advances through each group as its second vertices are dropped in.
        for (const auto& edge : edges_) seconds[ends[edge[0]]++] = edge[1];
        std::vector<UniqueEdge> edges;
        for (index_t u = 0; u < nb_unique_vertices; ++u) {
            const auto begin = seconds.begin() + starts[u];
            const auto end = seconds.begin() + starts[u + 1];
            std::sort(begin, end);
            // upper_bound jumps past equal second vertices, so a sorted group 1, 2, 2 under vertex
            // 0 comes out as (0,1) and (0,2).
            for (auto v = begin; v != end; v = std::upper_bound(v, end, *v)) {
                edges.push_back({u, *v});
            }
        }
        return edges;
    }

private:
    const std::vector<bool>& near_;
    std::vector<UniqueEdge> edges_;
};

// The edges of every active element of every component.
void add_all_edges(const BRep& model, NearEdges& edges) {
    // Each component has its own table from mesh vertex to unique vertex.
    const auto table = [&](const ComponentID& component) {
        return model.vertex_identifier().component_unique_vertices(component);
    };
    for (const auto& line : model.lines()) {
        const auto& mesh = line.mesh();
        const auto unique_vertices = table(line.component_id());
        for (index_t e = 0; e < mesh.nb_edges(); ++e) {
            if (mesh.is_edge_active(e)) edges.add_line_edge(unique_vertices, mesh, e);
        }
    }
    for (const auto& surface : model.surfaces()) {
        const auto& mesh = surface.mesh();
        const auto unique_vertices = table(surface.component_id());
        for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
            if (mesh.is_polygon_active(p))
                edges.add_polygon_edges(unique_vertices, mesh, p);
        }
    }
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        const auto unique_vertices = table(block.component_id());
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            if (mesh.is_polyhedron_active(t))
                edges.add_polyhedron_edges(unique_vertices, mesh, t);
        }
    }
}

// The edges of the active elements around the unique vertex in every
// component: every edge with that end.
void add_star_edges(const BRep& model, index_t unique_vertex, NearEdges& edges) {
    // Each component holding the vertex contributes the elements around its mesh vertex there.
    // Components other than lines, surfaces and blocks add nothing.
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto& id = vertex.component_id;
        const auto unique_vertices =
            model.vertex_identifier().component_unique_vertices(id);
        if (id.type() == ComponentType::line()) {
            const auto& mesh = model.line(id.id()).mesh();
            for (const auto& around : mesh.edges_around_vertex(vertex.vertex)) {
                edges.add_line_edge(unique_vertices, mesh, around.edge);
            }
        } else if (id.type() == ComponentType::surface()) {
            const auto& mesh = model.surface(id.id()).mesh();
            for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
                edges.add_polygon_edges(unique_vertices, mesh, around.polygon);
            }
        } else if (id.type() == ComponentType::block()) {
            const auto& mesh = model.block(id.id()).mesh();
            for (const auto& around : mesh.polyhedra_around_vertex(vertex.vertex)) {
                edges.add_polyhedron_edges(unique_vertices, mesh, around.polyhedron);
            }
        }
    }
}

// Every edge of an active element of any component with an end marked in
// `near`, as sorted unique vertices, each once. After the first rounds few
// vertices are marked: their stars are walked then, not the whole model.
std::vector<UniqueEdge> model_edges(const BRep& model, const std::vector<bool>& near) {
    // A star walk sees each element once per vertex (about 4 for a
    // tetrahedron) against once for the whole walk.
    constexpr index_t WHOLE_WALK_SHARE = 8;
    std::vector<index_t> marked;
    for (index_t u = 0; u < model.nb_unique_vertices(); ++u) {
        if (is_near(near, u)) marked.push_back(u);
    }
    NearEdges edges{near};
    // A whole walk is used when more than one vertex in eight is marked. With 1000 unique
    // vertices, 126 marked gives 1008 and a whole walk, while 125 marked gives 1000 and star
    // walks.
    if (WHOLE_WALK_SHARE * marked.size() > model.nb_unique_vertices()) {
        add_all_edges(model, edges);
    } else {
        for (const auto u : marked) add_star_edges(model, u, edges);
    }
    // The sort also removes duplicates, such as an edge a star walk reaches from both of its
    // marked ends.
    return edges.sorted_edges(model.nb_unique_vertices());
}

// The model's edges near the marked vertices whose metric length passes
// `keep`, ordered by `before` on their lengths (ties by vertices).
template <typename Keep, typename Before>
std::vector<UniqueEdge> edges_by_length(const BRep& model, const Metric<3>& metric,
                                        const std::vector<bool>& near, const Keep& keep,
                                        const Before& before) {
    std::vector<std::pair<double, UniqueEdge>> ranked;
    for (const auto& edge : model_edges(model, near)) {
        const double length = metric_length(model, metric, edge);
        // Each gathered edge is measured once and kept only if `keep` passes.
        if (keep(length)) ranked.emplace_back(length, edge);
    }
    std::sort(ranked.begin(), ranked.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return before(x.first, y.first);
        // Equal lengths are ordered by vertex pair, so the order is fully set whatever the sort
        // does with ties.
        return x.second < y.second;
    });
    std::vector<UniqueEdge> edges;
    edges.reserve(ranked.size());
    for (const auto& entry : ranked) edges.push_back(entry.second);
    return edges;
}

// The mesh vertex of the unique vertex in the component, if any.
std::optional<index_t> mesh_vertex(const BRep& model, index_t unique_vertex,
                                   const ComponentID& component) {
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        // This returns the first mesh vertex of that component found in the unique vertex's list.
        if (vertex.component_id == component) return vertex.vertex;
    }
    return std::nullopt;
}

// Splits the edge a-b at `point` through the first component holding it
// (lines, then surfaces, then blocks; the modifier splits it in all of them)
// when that is valid. Returns the new unique vertex.
std::optional<index_t> split_unique_edge(const BRep& model,
                                         BRepGeometricModifier& modifier,
                                         const UniqueEdge& edge, const Point<3>& point) {
    // This tells whether the component's mesh vertex is the edge's other end, edge[1].
    const auto is_b = [&](const ComponentID& component, index_t vertex) {
        return model.unique_vertex({component, vertex}) == edge[1];
    };
    for (const auto& vertex : model.component_mesh_vertices(edge[0])) {
        const auto& id = vertex.component_id;
        if (id.type() != ComponentType::line()) continue;
        const auto& line = model.line(id.id());
        for (const auto& around : line.mesh().edges_around_vertex(vertex.vertex)) {
            const auto ends = line.mesh().edge_vertices(around.edge);
            // ends[1 - around.vertex_id] is the end opposite edge[0] on this line edge.
            if (!line.mesh().is_edge_active(around.edge) ||
                !is_b(id, ends[1 - around.vertex_id]) ||
                !is_split_edge_valid(model, line, around.edge, point)) {
                continue;
            }
            return modifier.split_edge(line, around.edge, point).unique_vertex;
        }
    }
    for (const auto& vertex : model.component_mesh_vertices(edge[0])) {
        const auto& id = vertex.component_id;
        if (id.type() != ComponentType::surface()) continue;
        const auto& surface = model.surface(id.id());
        const auto& mesh = surface.mesh();
        for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
            if (!mesh.is_polygon_active(around.polygon)) continue;
            // Each polygon around the vertex holds two of its edges: the side starting at it, and
            // the side ending at it, which starts at the previous polygon vertex.
            for (const auto& start : {around, mesh.previous_polygon_vertex(around)}) {
                const PolygonEdge polygon_edge{start};
                const auto ends = mesh.polygon_edge_vertices(polygon_edge);
                // The end that is not the vertex itself must be edge[1].
                if (!is_b(id, ends[0] == vertex.vertex ? ends[1] : ends[0]) ||
                    !is_split_edge_valid(model, surface, polygon_edge, point)) {
                    continue;
                }
                return modifier.split_edge(surface, polygon_edge, point).unique_vertex;
            }
        }
    }
    for (const auto& vertex : model.component_mesh_vertices(edge[0])) {
        const auto& id = vertex.component_id;
        if (id.type() != ComponentType::block()) continue;
        const auto& block = model.block(id.id());
        // edge[1] must also have a vertex in this block, and the two must share an edge of it.
        const auto other = mesh_vertex(model, edge[1], id);
        if (!other) continue;
        const auto facet_edge =
            detail::BlockFlips{model, block}.facet_edge(vertex.vertex, *other);
        if (!facet_edge || !is_split_edge_valid(model, block, *facet_edge, point))
            continue;
        return modifier.split_edge(block, *facet_edge, point).unique_vertex;
    }
    // No component holds a valid split of the edge.
    return std::nullopt;
}

bool are_joined(const BRep& model, const BRepGeometricModifier& modifier,
                const UniqueEdge& edge) {
    return detail::are_unique_vertices_joined(model, modifier, edge[0], edge[1]);
}

// The middle of a chord lies off a curved line or surface: a vertex placed
// there goes onto the reference shape when nothing around it inverts.
void place_on_reference(const BRep& model, BRepGeometricModifier& modifier,
                        const ReferenceGeometry& reference, index_t vertex,
                        const Point<3>& point) {
    const auto on_shape = reference.project(model, vertex, point);
    const std::array<index_t, 1> moved{vertex};
    // The vertex stays at the chord's middle when the projection would not move it or when the
    // move would change an orientation.
    if (on_shape != point && detail::keeps_orientations(model, moved, on_shape)) {
        modifier.move_unique_vertex(vertex, on_shape);
    }
}

index_t split_long_edges(const BRep& model, BRepGeometricModifier& modifier,
                         const Metric<3>& metric, const ReferenceGeometry& reference,
                         const ModelRelaxerOptions& options,
                         const std::vector<bool>& near) {
    index_t nb_splits = 0;
    // Edges are processed longest first.
    const auto edges = edges_by_length(
        model, metric, near,
        [&](double length) { return length > options.max_edge_length; },
        std::greater<>{});
    for (const auto& edge : edges) {
        // Locked vertices were placed on purpose, and so were the edges
        // between them.
        if ((modifier.is_unique_vertex_locked(edge[0]) &&
             modifier.is_unique_vertex_locked(edge[1])) ||
            !are_joined(model, modifier, edge)) {
            continue;
        }
        // This is the straight middle of the chord; place_on_reference may then move the new
        // vertex onto the reference shape.
        const auto middle = (detail::unique_vertex_point(model, edge[0]) +
                             detail::unique_vertex_point(model, edge[1])) /
                            2.;
        const auto vertex = split_unique_edge(model, modifier, edge, middle);
        // An edge that no component can validly split is skipped and not counted.
        if (!vertex) continue;
        ++nb_splits;
        place_on_reference(model, modifier, reference, *vertex, middle);
    }
    return nb_splits;
}

// The points of an element around `from` with `from` standing at `point`;
// none when the element holds `to` (a collapse onto `to` removes it).
template <std::size_t N, typename Mesh>
std::optional<std::array<Point<3>, N>> collapsed_points(
    absl::Span<const index_t> unique_vertices, const Mesh& mesh,
    absl::Span<const index_t> vertices, index_t from, index_t to, const Point<3>& point) {
    std::array<Point<3>, N> points;
    for (std::size_t k = 0; k < N; ++k) {
        const auto u = unique_vertices[vertices[k]];
        // Any element holding `to` is dropped. With `to` equal to NO_ID nothing is dropped, which
        // gives the quality of the star as it stands.
        if (u == to) return std::nullopt;
        points[k] = u == from ? point : mesh.point(vertices[k]);
    }
    return points;
}

// The worst quality of the elements around `from` that a collapse onto `to`
// keeps, with `from` standing at `point`: tetrahedra, or triangles where no
// block holds the vertex.
double worst_quality_after_collapse(const BRep& model, index_t from, index_t to,
                                    const Point<3>& point) {
    double worst_tetrahedron = std::numeric_limits<double>::max();
    double worst_triangle = std::numeric_limits<double>::max();
    for (const auto& vertex : model.component_mesh_vertices(from)) {
        const auto& id = vertex.component_id;
        if (id.type() != ComponentType::block() && id.type() != ComponentType::surface())
            continue;
        const auto unique_vertices =
            model.vertex_identifier().component_unique_vertices(id);
        if (id.type() == ComponentType::block()) {
            const auto& mesh = model.block(id.id()).mesh();
            for (const auto& around : mesh.polyhedra_around_vertex(vertex.vertex)) {
                const auto p = collapsed_points<4>(
                    unique_vertices, mesh, mesh.polyhedron_vertices(around.polyhedron),
                    from, to, point);
                if (!p) continue;
                worst_tetrahedron =
                    std::min(worst_tetrahedron, tetrahedron_quality(OwnerTetrahedron{
                                                    (*p)[0], (*p)[1], (*p)[2], (*p)[3]}));
            }
        } else {
            const auto& mesh = model.surface(id.id()).mesh();
            for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
                const auto p = collapsed_points<3>(unique_vertices, mesh,
                                                   mesh.polygon_vertices(around.polygon),
                                                   from, to, point);
                if (!p) continue;
                worst_triangle = std::min(
                    worst_triangle,
                    triangle_quality(OwnerTriangle<3>{(*p)[0], (*p)[1], (*p)[2]}));
            }
        }
    }
    // Tetrahedra take precedence: the triangle quality is returned only when no tetrahedron was
    // found, and the largest double when the vertex has neither.
    return worst_tetrahedron != std::numeric_limits<double>::max() ? worst_tetrahedron
                                                                   : worst_triangle;
}

// Whether every edge that collapsing `from` onto `to` at `point` leaves at
// `point` is within the length bound. Like the split, the bound leaves the
// edges between locked vertices alone.
bool are_collapsed_edges_short(const BRep& model, const BRepGeometricModifier& modifier,
                               const Metric<3>& metric, const UniqueEdge& collapse,
                               const Point<3>& point,
                               const ModelRelaxerOptions& options) {
    const auto& [from, to] = collapse;
    const bool is_to_locked = modifier.is_unique_vertex_locked(to);
    for (const auto end : collapse) {
        for (const auto neighbour :
             detail::unique_vertex_neighbours(model, modifier, end)) {
            // Edges to `from` or `to` themselves vanish in the collapse. Edges between a locked
            // `to` and a locked neighbour are not measured.
            if (neighbour == from || neighbour == to ||
                (is_to_locked && modifier.is_unique_vertex_locked(neighbour))) {
                continue;
            }
            // Any neighbour farther than max_edge_length in the metric from `point` rejects the
            // collapse.
            if (metric_length(metric, point,
                              detail::unique_vertex_point(model, neighbour)) >
                options.max_edge_length) {
                return false;
            }
        }
    }
    return true;
}

// Whether collapsing `from` onto `to` at `point` (where `to` stands, or
// anywhere when `to` is free) keeps the model valid and its edges and
// elements within the options' bounds.
bool is_collapse_acceptable(const BRep& model, const BRepGeometricModifier& modifier,
                            const Metric<3>& metric, const UniqueEdge& collapse,
                            const Point<3>& point, const ModelRelaxerOptions& options) {
    const auto& [from, to] = collapse;
    const auto& from_point = detail::unique_vertex_point(model, from);
    const auto& to_point = detail::unique_vertex_point(model, to);
    // A locked `from` never moves, and a locked `to` accepts only a collapse onto where it stands.
    if (modifier.is_unique_vertex_locked(from) ||
        (point != to_point && modifier.is_unique_vertex_locked(to)) ||
        !are_collapsed_edges_short(model, modifier, metric, collapse, point, options)) {
        return false;
    }
    // This is the current worst quality around both ends: with NO_ID as `to` and each vertex at
    // its own place, no element is dropped or moved.
    const double before =
        std::min(worst_quality_after_collapse(model, from, NO_ID, from_point),
                 worst_quality_after_collapse(model, to, NO_ID, to_point));
    // This is the worst quality after the collapse, with the elements holding both ends left out
    // and both ends at `point`.
    const double after = std::min(worst_quality_after_collapse(model, from, to, point),
                                  worst_quality_after_collapse(model, to, from, point));
    // A collapse may lower the worst quality only while the result stays at least
    // min_collapse_quality. With a bound of 0.3, a before of 0.6 allows an after of 0.35, but a
    // before of 0.2 needs an after of at least 0.2.
    if (after < std::min(before, options.min_collapse_quality)) return false;
    const auto targets =
        detail::border_constrained_collapse_targets(model, modifier, from);
    // A vertex standing on the other one leaves no deviation to bound.
    const double distance = point_point_distance(from_point, to_point);
    // The allowed deviation is max_collapse_deviation times the metric's target length at `from`
    // in the direction of `to`.
    const double deviation =
        distance == 0
            ? 0.
            : options.max_collapse_deviation *
                  metric.length(from_point, Vector<3>{from_point, to_point} / distance);
    // `to` must be among the targets the borders allow for `from`. The collapse must also keep the
    // shape within the deviation and pass is_collapse_edge_valid at `point`.
    return std::find(targets.begin(), targets.end(), to) != targets.end() &&
           detail::collapse_keeps_shape(model, from, to, deviation) &&
           is_collapse_edge_valid(model, from, to, point);
}

index_t collapse_short_edges(const BRep& model, BRepGeometricModifier& modifier,
                             const Metric<3>& metric, const ModelRelaxerOptions& options,
                             const std::vector<bool>& near) {
    index_t nb_collapses = 0;
    const auto edges = edges_by_length(
        model, metric, near,
        [&](double length) { return length < options.min_edge_length; }, std::less<>{});
    for (const auto& edge : edges) {
        // Edges removed or changed by earlier collapses in this loop are passed over.
        if (!are_joined(model, modifier, edge)) continue;
        const auto& a = detail::unique_vertex_point(model, edge[0]);
        const auto& b = detail::unique_vertex_point(model, edge[1]);
        // The middle first, which leaves the shortest edges; only inside
        // blocks, where moving both ends does not change the model's shape.
        const bool inside = detail::is_block_interior(model, edge[0]) &&
                            detail::is_block_interior(model, edge[1]);
        // There are three tries in order: both ends to the middle, edge[0] onto edge[1], then
        // edge[1] onto edge[0]. For ends at (0,0,0) and (2,0,0), the points are (1,0,0), (2,0,0)
        // and (0,0,0).
        const std::array<std::pair<UniqueEdge, Point<3>>, 3> collapses{
            {{edge, (a + b) / 2.}, {edge, b}, {{edge[1], edge[0]}, a}}};
        // When either end is outside block interiors, the middle is skipped and k starts at 1.
        for (std::size_t k = inside ? 0 : 1; k < collapses.size(); ++k) {
            const auto& [collapse, point] = collapses[k];
            if (!is_collapse_acceptable(model, modifier, metric, collapse, point,
                                        options)) {
                continue;
            }
            modifier.collapse_edge(collapse[0], collapse[1], point);
            ++nb_collapses;
            // Only the first acceptable collapse is made for an edge.
            break;
        }
    }
    return nb_collapses;
}

index_t smooth_vertices(const BRep& model, BRepGeometricModifier& modifier,
                        const Metric<3>& metric, const ReferenceGeometry& reference,
                        const ModelRelaxerOptions& options,
                        const std::vector<bool>& near) {
    index_t nb_moves = 0;
    for (index_t u = 0; u < model.nb_unique_vertices(); ++u) {
        // Unique vertices with no component mesh vertex are skipped.
        if (!is_near(near, u) || model.component_mesh_vertices(u).empty()) continue;
        const auto& at = detail::unique_vertex_point(model, u);
        // A move sweeps about a target area of surface.
        const double size =
            metric.length(at, Vector<3>{std::array<double, 3>{1., 0., 0.}});
        const detail::ReferenceMoves moves{
            reference, options.max_move_volume_change * size * size * size};
        nb_moves +=
            detail::improve_vertex_position(model, modifier, u, moves, MIN_GAIN) ? 1 : 0;
    }
    return nb_moves;
}

}  // namespace

ModelRelaxationStatistics relax_model(const BRep& model, BRepGeometricModifier& modifier,
                                      const Metric<3>& metric,
                                      const ReferenceGeometry& reference,
                                      const ModelRelaxerOptions& options) {
    // This is a fresh StarChanges that lives only for this call.
    detail::StarChanges changes;
    return relax_model(model, modifier, metric, reference, options, changes);
}

ModelRelaxationStatistics relax_model(const BRep& model, BRepGeometricModifier& modifier,
                                      const Metric<3>& metric,
                                      const ReferenceGeometry& reference,
                                      const ModelRelaxerOptions& options,
                                      detail::StarChanges& changes) {
    using Step = detail::StarChanges::Step;
    ModelRelaxationStatistics statistics;
    ProgressLogger rounds{1, "rounds"};
    for (index_t pass = 0; pass < options.nb_passes; ++pass) {
        const Timer timer;
        // Each mask is taken from `changes` just before its step runs, after the steps before it
        // in this pass.
        const auto nb_splits =
            split_long_edges(model, modifier, metric, reference, options,
                             changes.take(model, modifier, Step::splits));
        const auto nb_collapses =
            collapse_short_edges(model, modifier, metric, options,
                                 changes.take(model, modifier, Step::collapses));
        // The blocks and surfaces steps take their own masks from `changes`.
        const auto blocks = relax_blocks(model, modifier, changes);
        SurfaceRelaxerOptions<3> surface_options;
        // Surface swaps get the same volume bound as vertex moves; the other surface options keep
        // their defaults.
        surface_options.max_swap_volume_change = options.max_move_volume_change;
        const auto surfaces = relax_surfaces(model, modifier, surface_options, changes);
        const auto nb_moves = smooth_vertices(model, modifier, metric, reference, options,
                                              changes.take(model, modifier, Step::moves));
        Logger::debug("[Relaxation] Pass ", pass, ": ", nb_splits, " splits, ",
                      nb_collapses, " collapses, ", blocks.nb_swaps + surfaces.nb_swaps,
                      " flips, ", blocks.nb_moves + surfaces.nb_moves + nb_moves,
                      " moves in ", timer.duration());
        statistics.nb_splits += nb_splits;
        statistics.nb_collapses += nb_collapses;
        statistics.nb_flips += blocks.nb_swaps + surfaces.nb_swaps;
        statistics.nb_moves += blocks.nb_moves + surfaces.nb_moves + nb_moves;
        rounds.increment();
        // after_pass is called after every pass, including the last.
        if (options.after_pass) options.after_pass();
        // The test counts splits, collapses, flips and the moves of smooth_vertices. Moves made
        // inside relax_blocks and relax_surfaces do not keep the loop going.
        if (nb_splits + nb_collapses + blocks.nb_swaps + surfaces.nb_swaps + nb_moves ==
            0) {
            break;
        }
    }
    return statistics;
}

}  // namespace ostra
