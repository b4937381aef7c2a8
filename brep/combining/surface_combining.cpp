#include "brep/combining/surface_combining.h"

#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>

#include <algorithm>
#include <vector>

#include "brep/combining/edge_fan_clearing.h"
#include "brep/combining/quad_over_triangles.h"
#include "brep/combining/record_search.h"
#include "brep/sampling/stray_vertex_collapse.h"
#include "platform/background/collapse_targets.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/geometry/plane.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/modification/brep_cutter.h"
#include "platform/modification/edge_collapse.h"
#include "platform/modification/surface_edge_swap.h"
#include "platform/modification/surface_segment_finder.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {
namespace {

using Quad = BRepCombiningData::Quad;

// Collapsing the vertices inside a quadrangle is tried this many times; each
// round can only start from the corners the previous one reached.
constexpr int MAX_CLEARING_ROUNDS = 4;
// A side on a line is cleared of the line vertices between its corners
// when it spans at most this many line edges.
constexpr std::size_t MAX_LINE_SIDE_EDGES = 5;
// A flood beyond this many triangles has leaked past the sides.
constexpr std::size_t MAX_QUAD_TRIANGLES = 16;

// Why element quadrangles were not found, counted for the debug log.
enum QuadMiss : std::size_t {
    no_image,
    line_side,
    inner_side,
    leaking_fill,
    inner_vertices,
    nb_quad_misses
};
using QuadMisses = MissCounts<nb_quad_misses>;

// The search of the triangles covering the quadrangles of one model surface.
class QuadCombiner {
public:
    QuadCombiner(BRepCombiningData& data, const Surface3D& surface,
                 const SurfaceCombiningOptions& options)
        : options_(options),
          model_(data.model()),
          cutter_(data.modifier()),
          surface_(surface),
          mesh_(dynamic_cast<const TriangulatedSurface<3>&>(surface.mesh())),
          elements_(data.elements()),
          element_surface_(elements_.brep.surface(
              elements_.component_mapping.mapping("Surface").in_to_out(surface.id()))),
          element_mesh_(element_surface_.mesh()),
          mapping_(data.unique_vertices_mapping()) {}

    QuadMisses& misses() { return misses_; }

    std::optional<Quad> find_quad(index_t polygon) {
        const auto corners =
            polygon_unique_vertices(elements_.brep, element_surface_, polygon);
        const auto normal = element_mesh_.polygon_normal(polygon).value();
        for (int round = 0; round < MAX_CLEARING_ROUNDS; ++round) {
            auto quad = find_sides(corners, normal);
            if (!quad) return std::nullopt;
            const auto inner_vertices = fill_quad(*quad);
            if (!inner_vertices) {
                ++misses_[leaking_fill];
                return std::nullopt;
            }
            if (inner_vertices->empty()) return quad;
            if (!options_.collapse_inner_vertices ||
                !collapse_into_corners(*inner_vertices, *quad)) {
                break;
            }
        }
        ++misses_[QuadMiss::inner_vertices];
        return std::nullopt;
    }

private:
    std::optional<Quad> find_sides(const PolygonUniqueVertices& corners,
                                   const Vector<3>& normal) {
        Quad quad;
        for (local_index_t j = 0; j < 4; ++j) {
            const std::array<index_t, 2> element_edge{corners[j], corners[(j + 1) % 4]};
            const auto edge = find_side(element_edge, normal);
            if (!edge) return std::nullopt;
            quad.edges[j] = *edge;
            quad.vertices[j] = mesh_.polygon_vertex(PolygonVertex{*edge});
        }
        // The swaps and collapses that made a later side may have replaced
        // the triangle an earlier side was found in: the sides are looked up
        // again in the mesh as it now stands.
        for (local_index_t j = 0; j < 4; ++j) {
            const auto edge = mesh_.polygon_edge_from_vertices(
                {quad.vertices[j], quad.vertices[(j + 1) % 4]});
            if (!edge) return std::nullopt;
            quad.edges[j] = *edge;
        }
        return quad;
    }

    absl::InlinedVector<index_t, 1> surface_vertices(index_t unique_vertex) const {
        return model_.component_mesh_vertices(unique_vertex, surface_.id());
    }

    std::optional<PolygonEdge> find_side(const std::array<index_t, 2>& element_edge,
                                         const Vector<3>& normal) {
        const bool on_line =
            !detail::line_component_mesh_edges(elements_.brep, element_edge).empty();
        if (!mapping_.has_mapping_input(element_edge[0]) ||
            !mapping_.has_mapping_input(element_edge[1])) {
            ++misses_[no_image];
            return std::nullopt;
        }
        const auto m0 = mapping_.in_to_out(element_edge[0]);
        const auto m1 = mapping_.in_to_out(element_edge[1]);
        if (!on_line) {
            auto edge = find_edge(m0, m1, normal);
            if (!edge) ++misses_[inner_side];
            return edge;
        }
        // Lines are never swapped: the side must already be a line edge, or
        // become one when the line vertices between its ends go.
        auto edge = detail::line_component_mesh_edges(model_, {m0, m1}).empty() &&
                            !(options_.collapse_inner_vertices && clear_line_side(m0, m1))
                        ? std::nullopt
                        : existing_edge(m0, m1);
        if (!edge) ++misses_[line_side];
        return edge;
    }

    // Collapses the line vertices between m0 and m1 into them, the first
    // ones into m0, the rest into m1. Returns whether m0 and m1 end joined.
    bool clear_line_side(index_t m0, index_t m1) {
        const auto between = line_vertices_between(model_, m0, m1, MAX_LINE_SIDE_EDGES);
        if (!between) return false;
        std::size_t first = 0;
        while (first < between->size() && collapse((*between)[first], {m0})) ++first;
        for (auto last = between->size(); last > first; --last) {
            if (!collapse((*between)[last - 1], {m1})) return false;
        }
        return true;
    }

    // Collapses the vertex into the nearest target it can go to, clearing
    // its neighbours first if need be and allowed.
    bool collapse(index_t unique_vertex, absl::Span<const index_t> targets) {
        return collapse_clearing_neighbours(cutter_, mapping_, unique_vertex, targets,
                                            options_.nb_cleared_neighbours,
                                            options_.cleared_neighbour_deviation);
    }

    std::optional<PolygonEdge> existing_edge(index_t m0, index_t m1) const {
        for (const auto first : surface_vertices(m0)) {
            for (const auto second : surface_vertices(m1)) {
                if (auto edge = mesh_.polygon_edge_from_vertices({first, second}))
                    return edge;
            }
        }
        return std::nullopt;
    }

    // The edge from a vertex of m0 to a vertex of m1 on this surface, made by
    // swapping the edges that the segment between them crosses, in the plane
    // holding the segment and the element quadrangle's normal.
    std::optional<PolygonEdge> find_edge(index_t m0, index_t m1,
                                         const Vector<3>& normal) {
        for (const auto a : surface_vertices(m0)) {
            for (const auto b : surface_vertices(m1)) {
                const auto origin = mesh_.point(a);
                const Vector<3> direction{origin, mesh_.point(b)};
                const Plane plane{origin, direction.cross(normal).normalize()};
                auto path = SurfaceSegmentFinder3D{mesh_, a, b, plane}.find_path();
                if (path && options_.collapse_inner_vertices &&
                    clear_path_vertices(*path, {m0, m1})) {
                    path = SurfaceSegmentFinder3D{mesh_, a, b, plane}.find_path();
                }
                if (!path) continue;
                const SurfaceSegmentFinder3D finder{mesh_, a, b, plane};
                swap_along(finder, a, b, std::move(*path));
                for (int round = 0;
                     round < MAX_CLEARING_ROUNDS && options_.collapse_blocking_vertices &&
                     !mesh_.polygon_edge_from_vertices({a, b});
                     ++round) {
                    path = finder.find_path();
                    if (!path || !collapse_blocking_vertex(*path, {a, b}, {m0, m1}))
                        break;
                    path = finder.find_path();
                    if (!path) break;
                    swap_along(finder, a, b, std::move(*path));
                }
                return mesh_.polygon_edge_from_vertices({a, b});
            }
        }
        return std::nullopt;
    }

    // Swaps the edges the path crosses. A swap that is not valid yet may
    // become so once others are done: the crossed edges are walked again.
    void swap_along(const SurfaceSegmentFinder3D& finder, index_t a, index_t b,
                    std::vector<SurfacePathItem> path) {
        for (index_t pass = 0; pass < options_.nb_swap_passes; ++pass) {
            if (swap_crossed_edges(path) == 0) break;
            if (mesh_.polygon_edge_from_vertices({a, b})) break;
            auto next = finder.find_path();
            if (!next) break;
            path = std::move(*next);
        }
    }

    // Collapses into a or b the vertex nearest the segment a-b among the
    // ends of the edges its path still crosses: such a vertex, all but on
    // the segment, leaves the swaps only flat or folded triangles. Returns
    // whether one was.
    bool collapse_blocking_vertex(const std::vector<SurfacePathItem>& path,
                                  const std::array<index_t, 2>& ends,
                                  const std::array<index_t, 2>& unique_ends) {
        const auto origin = mesh_.point(ends[0]);
        const Vector<3> direction{origin, mesh_.point(ends[1])};
        std::vector<std::pair<double, index_t>> by_distance;
        for (const auto& item : path) {
            if (item.vertex != NO_ID) continue;
            for (const auto vertex : mesh_.polygon_edge_vertices(item.edge)) {
                const auto offset =
                    Vector<3>{origin, mesh_.point(vertex)}.cross(direction);
                by_distance.emplace_back(offset.length(), vertex);
            }
        }
        std::sort(by_distance.begin(), by_distance.end());
        for (const auto& [distance, vertex] : by_distance) {
            const auto unique_vertex =
                model_.unique_vertex({surface_.component_id(), vertex});
            if (collapse(unique_vertex, unique_ends)) return true;
        }
        return false;
    }

    // Collapses the vertices the path runs through into its ends, so that
    // swaps can make it one edge. Returns whether one was.
    bool clear_path_vertices(const std::vector<SurfacePathItem>& path,
                             const std::array<index_t, 2>& ends) {
        bool collapsed = false;
        for (const auto& item : path) {
            if (item.vertex == NO_ID) continue;
            const auto unique_vertex =
                model_.unique_vertex({surface_.component_id(), item.vertex});
            if (unique_vertex == ends[0] || unique_vertex == ends[1]) continue;
            collapsed |= collapse(unique_vertex, ends);
        }
        return collapsed;
    }

    // Returns the number of swaps done.
    index_t swap_crossed_edges(const std::vector<SurfacePathItem>& path) {
        index_t nb_swaps = 0;
        std::vector<std::array<index_t, 2>> crossed;
        for (const auto& item : path) {
            if (item.vertex == NO_ID)
                crossed.push_back(mesh_.polygon_edge_vertices(item.edge));
        }
        for (auto pair = crossed.rbegin(); pair != crossed.rend(); ++pair) {
            // An earlier swap of this walk may have removed the edge already.
            const auto edges = mesh_.polygons_from_edge_vertices(*pair);
            if (edges.empty()) continue;
            if (is_swap_edge_valid(model_, surface_, edges.front()) ||
                (options_.collapse_fan_vertices && clear_edge_fans(edges.front()))) {
                cutter_.swap_edge(surface_, edges.front());
                ++nb_swaps;
            }
        }
        return nb_swaps;
    }

    // Collapses the block vertices around the edge (held by no other
    // component) into the corners of its quadrangle until the edge can be
    // swapped. Returns whether it can.
    bool clear_edge_fans(const PolygonEdge& edge) {
        const auto other = mesh_.polygon_adjacent_edge(edge);
        if (!other) return false;
        const auto unique = [this](index_t vertex) {
            return model_.unique_vertex({surface_.component_id(), vertex});
        };
        const auto [p, q] = mesh_.polygon_edge_vertices(edge);
        const std::array<index_t, 4> corners{
            unique(p), unique(q),
            unique(mesh_.polygon_vertex(
                {edge.polygon, static_cast<local_index_t>((edge.edge_id + 2) % 3)})),
            unique(mesh_.polygon_vertex(
                {other->polygon, static_cast<local_index_t>((other->edge_id + 2) % 3)}))};
        while (const auto vertex = collapsible_fan_vertex(corners)) {
            if (!collapse(*vertex, corners)) break;
            if (is_swap_edge_valid(model_, surface_, edge)) return true;
        }
        if (options_.relocate_fan_vertices &&
            relocate_fan_vertex(cutter_, mapping_, surface_, edge, corners))
            return true;
        return options_.collapse_surface_fan_vertices &&
               collapse_surface_fan_vertices(edge, corners);
    }

    // Collapses the vertices of other surfaces around the edge (see
    // surface_fan_vertices) into their nearest neighbour on their surface
    // where the surface keeps its shape, one at a time, until the edge can be
    // swapped. Returns whether it can.
    bool collapse_surface_fan_vertices(const PolygonEdge& edge,
                                       const std::array<index_t, 4>& corners) {
        for (const auto vertex : surface_fan_vertices(model_, mapping_, corners)) {
            auto targets = detail::unique_vertex_neighbours(model_, cutter_, vertex);
            std::erase_if(targets, [&](index_t target) {
                return !detail::collapse_keeps_shape(model_, vertex, target);
            });
            if (!collapse_into_nearest(cutter_, mapping_, vertex, targets)) continue;
            if (is_swap_edge_valid(model_, surface_, edge)) return true;
        }
        return false;
    }

    // The first vertex around the edge corners[0]-corners[1] (see
    // free_fan_vertices) that can be collapsed into a corner.
    std::optional<index_t> collapsible_fan_vertex(const std::array<index_t, 4>& corners) {
        for (const auto unique_vertex : free_fan_vertices(model_, mapping_, corners)) {
            for (const auto corner : corners) {
                if (is_collapse_edge_valid(model_, unique_vertex, corner,
                                           detail::unique_vertex_point(model_, corner)))
                    return unique_vertex;
            }
        }
        return std::nullopt;
    }

    // Collects the triangles enclosed by the four sides and returns the
    // vertices among them that are not corners of the quadrangle; none when
    // the flood leaks past the sides.
    std::optional<std::vector<index_t>> fill_quad(Quad& quad) const {
        std::vector<index_t> inner_vertices;
        std::vector<index_t> stack;
        absl::InlinedVector<index_t, 10> excluded;
        const auto is_excluded = [&](index_t polygon) {
            return std::find(excluded.begin(), excluded.end(), polygon) != excluded.end();
        };
        for (const auto& edge : quad.edges) {
            stack.push_back(edge.polygon);
            if (const auto outside = mesh_.polygon_adjacent(edge))
                excluded.push_back(*outside);
        }
        while (!stack.empty()) {
            const auto triangle = stack.back();
            stack.pop_back();
            if (is_excluded(triangle)) continue;
            excluded.push_back(triangle);
            quad.polygons.push_back(triangle);
            if (quad.polygons.size() > MAX_QUAD_TRIANGLES) return std::nullopt;
            for (local_index_t v = 0; v < 3; ++v) {
                const auto vertex = mesh_.polygon_vertex({triangle, v});
                if (std::find(quad.vertices.begin(), quad.vertices.end(), vertex) ==
                        quad.vertices.end() &&
                    std::find(inner_vertices.begin(), inner_vertices.end(), vertex) ==
                        inner_vertices.end()) {
                    inner_vertices.push_back(vertex);
                }
            }
            for (local_index_t e = 0; e < 3; ++e) {
                if (const auto next = mesh_.polygon_adjacent({triangle, e}))
                    stack.push_back(*next);
            }
        }
        return inner_vertices;
    }

    // Collapses each inner vertex into the nearest corner it can go to.
    // Returns whether one was.
    bool collapse_into_corners(const std::vector<index_t>& inner_vertices,
                               const Quad& quad) {
        std::array<index_t, 4> corners;
        for (int k = 0; k < 4; ++k) {
            corners[k] =
                model_.unique_vertex({surface_.component_id(), quad.vertices[k]});
        }
        bool collapsed = false;
        for (const auto vertex : inner_vertices) {
            collapsed |= collapse(model_.unique_vertex({surface_.component_id(), vertex}),
                                  corners);
        }
        return collapsed;
    }

    const SurfaceCombiningOptions& options_;
    const BRep& model_;
    BRepCutter& cutter_;
    const Surface3D& surface_;
    const TriangulatedSurface<3>& mesh_;
    const ExtractedElements& elements_;
    const Surface3D& element_surface_;
    const SurfaceMesh<3>& element_mesh_;
    const BijectiveMapping<index_t, index_t>& mapping_;
    QuadMisses misses_{};
};

void build_quads(BRepCombiningData& data, const Surface3D& surface) {
    auto& modifiable = data.builder().modifiable_surface(surface.id());
    auto& mesh = dynamic_cast<PolygonalSurface<3>&>(modifiable.modifiable_mesh());
    auto builder = create_builder(mesh);
    std::vector<bool> to_delete(mesh.nb_polygons(), false);
    for (index_t i = 0; i < data.nb_quads(surface); ++i) {
        const auto& quad = data.quad(surface, i);
        if (!quad) continue;
        create_quad_over_triangles(mesh, *builder, quad->vertices, quad->edges);
        for (const auto polygon : quad->polygons) to_delete.at(polygon) = true;
    }
    to_delete.resize(mesh.nb_polygons(), false);
    builder->delete_polygons(to_delete);
}

// Whether the slot holds a quadrangle whose triangles are all still there.
bool is_whole(const BRepCombiningData& data, const Surface3D& surface, index_t slot) {
    const auto& quad = data.quad(surface, slot);
    if (!quad) return false;
    const auto& mesh = surface.mesh();
    return std::all_of(quad->polygons.begin(), quad->polygons.end(),
                       [&](index_t polygon) { return mesh.is_polygon_active(polygon); });
}

}  // namespace

void combining_surfaces(BRepCombiningData& data) {
    combining_surfaces(data, SurfaceCombiningOptions{});
}

void combining_surfaces(BRepCombiningData& data, const SurfaceCombiningOptions& options) {
    ProgressLogger progress{0, "Quadrangles", data.model().nb_surfaces()};
    index_t nb_found{0};
    index_t nb_element_quads{0};
    QuadMisses misses{};
    for (const auto& surface : data.model().surfaces()) {
        QuadCombiner combiner{data, surface, options};
        // The swaps and collapses that make one quadrangle may free a side
        // that failed before, or replace the triangles of one found before.
        const auto search = [&](index_t i) {
            auto quad = combiner.find_quad(i);
            if (!quad) return false;
            data.register_quad(surface, i, std::move(*quad));
            return true;
        };
        search_records(data.nb_quads(surface), options.nb_repair_rounds,
                       combiner.misses(), search,
                       [&](index_t i) { return is_whole(data, surface, i); });
        for (index_t i = 0; i < data.nb_quads(surface); ++i)
            nb_found += is_whole(data, surface, i) ? 1 : 0;
        nb_element_quads += data.nb_quads(surface);
        misses += combiner.misses();
        progress.increment();
    }
    log_misses<nb_quad_misses>(
        "Quadrangles",
        {"corner without image", "side on a line", "side inside the surface",
         "leaking fill", "vertices left inside"},
        misses);
    progress.set_result(absl::StrCat(nb_found, " of the element model's ", nb_element_quads,
                                     " quadrangles found among the triangles"));
}

void build_surfaces_quads(BRepCombiningData& data) {
    ProgressLogger progress{1, "surface quadrangles", data.model().nb_surfaces()};
    for (const auto& surface : data.model().surfaces()) {
        build_quads(data, surface);
        progress.increment();
    }
}

}  // namespace ostra::internal
