#include "brep/combining/block_combining.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/strings/str_cat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "brep/combining/hexes_over_tetrahedra.h"
#include "brep/combining/record_search.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/sampling/stray_vertex_collapse.h"
#include "brep/transitions/oriented_triangle.h"
#include "platform/background/collapse_targets.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/core/model/helpers/component_mesh_vertex_tuples.h"
#include "platform/core/model/helpers/element_unique_vertices.h"
#include "platform/modification/brep_cutter.h"
#include "platform/modification/tetrahedral_crossings.h"
#include "platform/modification/vertex_relocation.h"

namespace ostra::internal {
namespace {

using Hex = BRepCombiningData::Hex;
using Triangle = OrientedTriangle;

Triangle pattern_triangle(const std::array<index_t, 4>& facet, std::uint8_t pattern,
                          int triangle) {
    const auto& local = FACET_PATTERN_TRIANGLES[pattern][triangle];
    return {facet[local[0]], facet[local[1]], facet[local[2]]};
}

void sort_unique(std::vector<index_t>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Why element hexahedra were not found, counted for the debug log: a
// corner without image, an edge inside the block or on a surface that could
// not be made, a boundary facet whose quadrangle or triangles are missing,
// an inner facet that could not be made, a facet on several surfaces or
// quadrangles, an inner facet whose model triangles lie on a surface
// bounding the block.
enum HexMiss : std::size_t {
    no_image,
    inner_edge,
    surface_edge,
    boundary_quad,
    boundary_facet,
    inner_facet,
    ambiguous_facet,
    inner_facet_on_surface,
    nb_hex_misses
};
using HexMisses = MissCounts<nb_hex_misses>;

// The search of the tetrahedra filling the hexahedra of one model block.
class HexCombiner {
public:
    HexCombiner(BRepCombiningData& data, const Block3D& block,
                const BlockCombiningOptions& options)
        : data_(data),
          options_(options),
          model_(data.model()),
          cutter_(data.modifier()),
          block_(block),
          mesh_(dynamic_cast<const TetrahedralSolid<3>&>(block.mesh())),
          elements_(data.elements()),
          element_block_(elements_.brep.block(
              elements_.component_mapping.mapping("Block").in_to_out(block.id()))),
          mapping_(data.unique_vertices_mapping()) {
        // A search made again starts from the hexahedra recorded before.
        if (!options_.keep_found_hexes) return;
        for (index_t i = 0; i < data_.nb_hexes(block_); ++i) {
            if (const auto& hex = data_.hex(block_, i)) count_facets(*hex, 1);
        }
    }

    HexMisses& misses() { return misses_; }

    // Records the hexahedron found, in place of any found before for the
    // same element; its facet triangles are kept by the flips that later
    // edges need, when the options say so.
    void register_hex(index_t polyhedron, const Hex& hex) {
        if (options_.keep_found_hexes) {
            if (const auto& before = data_.hex(block_, polyhedron))
                count_facets(*before, -1);
            count_facets(hex, 1);
        }
        data_.register_hex(block_, polyhedron, hex);
    }

    // Adds `change` to the count of the hexahedron's facet triangles.
    void count_facets(const Hex& hex, int change) {
        for (local_index_t f = 0; f < 6; ++f) {
            const auto corners = hex_facet_corners(hex.vertices, f);
            for (int t = 0; t < 2; ++t) {
                auto key = pattern_triangle(corners, hex.diagonals[f], t);
                std::sort(key.begin(), key.end());
                kept_facets_[key] += change;
            }
        }
    }

    std::optional<Hex> find_hex(index_t polyhedron) {
        const auto corners =
            polyhedron_unique_vertices(elements_.brep, element_block_, polyhedron);
        std::array<index_t, 8> model_corners;
        for (int k = 0; k < 8; ++k) {
            if (!mapping_.has_mapping_input(corners[k])) {
                ++misses_[no_image];
                return std::nullopt;
            }
            model_corners[k] = mapping_.in_to_out(corners[k]);
        }
        Hex hex;
        hex_centre_ = Point<3>{};
        for (const auto corner : model_corners)
            hex_centre_ += detail::unique_vertex_point(model_, corner) / 8.;
        const auto vertices = find_edges(corners, model_corners);
        if (!vertices) return std::nullopt;
        hex.vertices = *vertices;
        for (local_index_t f = 0; f < 6; ++f) {
            const auto pattern = facet_pattern(hex_facet_corners(corners, f),
                                               hex_facet_corners(model_corners, f));
            if (!pattern) return std::nullopt;
            hex.diagonals[f] = *pattern;
        }
        return hex;
    }

private:
    absl::InlinedVector<index_t, 1> block_vertices(index_t unique_vertex) const {
        return model_.component_mesh_vertices(unique_vertex, block_.id());
    }

    std::optional<std::uint8_t> facet_pattern(const std::array<index_t, 4>& element_facet,
                                              const std::array<index_t, 4>& model_facet) {
        const auto surfaces =
            detail::surface_component_mesh_polygons(elements_.brep, element_facet);
        if (surfaces.empty()) {
            auto pattern = make_inner_facet(model_facet);
            if (pattern && options_.skip_inner_facets_on_boundaries &&
                lies_on_block_boundary(model_facet, *pattern)) {
                ++misses_[inner_facet_on_surface];
                return std::nullopt;
            }
            if (!pattern) ++misses_[inner_facet];
            return pattern;
        }
        const auto& [element_surface, polygons] = *surfaces.begin();
        if (surfaces.size() > 1 || polygons.size() > 1) {
            if (options_.skip_ambiguous_facets) {
                ++misses_[ambiguous_facet];
                return std::nullopt;
            }
            throw OstraHybridBRepException(
                1, surfaces.size() > 1
                       ? "[HexCombiner::find_hex] Hex facet on several surfaces"
                       : "[HexCombiner::find_hex] Hex facet on several quads");
        }
        const auto& surface = model_.surface(
            elements_.component_mapping.mapping("Surface").out_to_in(element_surface));
        if (!data_.quad(surface, polygons.front())) {
            ++misses_[boundary_quad];
            return std::nullopt;
        }
        auto pattern = find_boundary_facet(model_facet);
        if (!pattern) ++misses_[boundary_facet];
        return pattern;
    }

    // Whether a triangle of the facet on the diagonal of `pattern` is a
    // surface's that bounds the block (the block on one side only): the
    // pyramid layer closes a hexahedron facet against a surface running
    // through the block, not one against another block or the outside.
    bool lies_on_block_boundary(const std::array<index_t, 4>& corners,
                                std::uint8_t pattern) const {
        for (int t = 0; t < 2; ++t) {
            const auto polygons =
                component_mesh_polygons(model_, pattern_triangle(corners, pattern, t));
            if (polygons.surface_polygons.empty()) continue;
            const auto facets = polygons.block_facets.find(block_.id());
            if (facets == polygons.block_facets.end() || facets->second.size() < 2)
                return true;
        }
        return false;
    }

    // The block-mesh edge from a vertex of `first` to a vertex of `second`,
    // made by flips when the element edge is inside its block.
    std::optional<PolyhedronFacetEdge> find_block_edge(bool inner, index_t first,
                                                       index_t second) {
        for (const auto p : block_vertices(first)) {
            for (const auto q : block_vertices(second)) {
                if (inner) {
                    if (auto edge = make_inner_edge(p, q, {first, second})) return edge;
                } else if (auto edge =
                               mesh_.polyhedron_facet_edge_from_vertices({p, q})) {
                    return edge;
                }
            }
        }
        return std::nullopt;
    }

    // The edge p-q made by flips. Where they give up, a free vertex of the
    // facets and edges the segment still crosses is collapsed away (see
    // made_with_collapses). A segment that meets a vertex or leaves the block
    // cannot even be walked: the vertices around its ends are taken then.
    std::optional<PolyhedronFacetEdge> make_inner_edge(
        index_t p, index_t q, const std::array<index_t, 2>& unique_ends) {
        const auto kept =
            options_.keep_found_hexes ? BRepCutter::KeptFacet{[this](const auto& facet) {
                const auto found = kept_facets_.find(facet);
                return found != kept_facets_.end() && found->second > 0;
            }}
                                      : BRepCutter::KeptFacet{};
        return made_with_collapses(
            [&]() -> std::optional<PolyhedronFacetEdge> {
                const auto info = cutter_.swap_along_path(block_, p, q, kept);
                if (info && info.edges.size() == 1) return info.edges.front();
                return std::nullopt;
            },
            [&] {
                const auto crossings =
                    detail::segment_crossings(detail::BlockFlips{model_, block_}, p, q);
                return crossings ? crossed_vertices(*crossings) : vertices_around({p, q});
            },
            OwnerSegment3D{mesh_.point(p), mesh_.point(q)}, unique_ends);
    }

    // What `make` makes; where it fails, the free vertex among `in_the_way()`
    // nearest `shape` that can go is collapsed into one of `targets` and
    // `make` tried again, as many times as the options allow.
    template <typename Make, typename InTheWay, typename Shape>
    auto made_with_collapses(const Make& make, const InTheWay& in_the_way,
                             const Shape& shape, absl::Span<const index_t> targets)
        -> decltype(make()) {
        for (index_t round = 0;; ++round) {
            if (auto made = make()) return made;
            if (round == options_.nb_blocking_collapses ||
                !collapse_nearest(in_the_way(), shape, targets)) {
                return {};
            }
        }
    }

    // The vertices of the tetrahedra around the given ones but these: where
    // a segment or triangle between them meets a vertex or leaves the block,
    // it does so through them.
    std::vector<index_t> vertices_around(std::initializer_list<index_t> ends) const {
        std::vector<index_t> vertices;
        for (const auto end : ends) {
            for (const auto& around : mesh_.polyhedra_around_vertex(end)) {
                if (!mesh_.is_polyhedron_active(around.polyhedron)) continue;
                for (const auto v : mesh_.polyhedron_vertices(around.polyhedron))
                    vertices.push_back(v);
            }
        }
        sort_unique(vertices);
        std::erase_if(vertices, [ends](index_t v) {
            return std::find(ends.begin(), ends.end(), v) != ends.end();
        });
        return vertices;
    }

    // The vertices of the facets and edges crossed.
    std::vector<index_t> crossed_vertices(
        const std::vector<detail::TetrahedralCrossing>& crossings) const {
        std::vector<index_t> vertices;
        for (const auto& crossing : crossings) {
            if (crossing.facet) {
                for (const auto v : mesh_.polyhedron_facet_vertices(*crossing.facet))
                    vertices.push_back(v);
            } else {
                vertices.insert(vertices.end(), crossing.edge.begin(),
                                crossing.edge.end());
            }
        }
        sort_unique(vertices);
        return vertices;
    }
    static std::vector<index_t> crossed_vertices(
        const std::vector<std::array<index_t, 2>>& edges) {
        std::vector<index_t> vertices;
        for (const auto& edge : edges)
            vertices.insert(vertices.end(), edge.begin(), edge.end());
        sort_unique(vertices);
        return vertices;
    }

    // Whether moving the vertex could change the model's shape: it lies on a
    // line (which may run on the boundary) or on the boundary (a surface with
    // one block).
    bool is_on_boundary(index_t unique_vertex) const {
        if (model_.has_component_mesh_vertices(unique_vertex, ComponentType::line()))
            return true;
        return model_.has_component_mesh_vertices(unique_vertex,
                                                  ComponentType::surface()) &&
               model_.component_mesh_vertices(unique_vertex, ComponentType::block())
                       .size() < 2;
    }

    // Whether the model keeps its shape, within the deviation the options
    // allow for the distance the vertex travels, when it goes into `end`.
    bool keeps_shape(index_t unique_vertex, index_t end) const {
        return detail::collapse_keeps_shape_within_share(
            model_, unique_vertex, end, options_.boundary_collapse_deviation);
    }

    // Collapses the vertex into the nearest end it can go to. On the model's
    // boundary or a line only into an end that keeps the shape, and without
    // clearing neighbours.
    bool collapse(index_t unique_vertex, absl::Span<const index_t> unique_ends) {
        if (!is_on_boundary(unique_vertex)) {
            // Unchecked: inside the block, the neighbours in the way are
            // mostly the block's own; a check on the few on the boundary
            // cost hexahedra on every curved model measured.
            return collapse_clearing_neighbours(
                       cutter_, mapping_, unique_vertex, unique_ends,
                       options_.nb_cleared_neighbours,
                       std::numeric_limits<double>::infinity()) ||
                   (options_.collapse_into_any_neighbour &&
                    collapse_into_nearest(cutter_, mapping_, unique_vertex,
                                          block_neighbours(unique_vertex))) ||
                   (options_.move_blocking_vertices_inside &&
                    move_to_hex_centre(unique_vertex));
        }
        std::vector<index_t> targets;
        for (const auto end : unique_ends) {
            if (keeps_shape(unique_vertex, end)) targets.push_back(end);
        }
        return collapse_into_nearest(cutter_, mapping_, unique_vertex, targets);
    }

    // Off a lattice plane, a vertex the relaxation left there leaves the way
    // of the facets on it; the nearer the centre, the fewer facets it can
    // still be in the way of.
    bool move_to_hex_centre(index_t unique_vertex) {
        if (mapping_.has_mapping_output(unique_vertex)) return false;
        const auto from = detail::unique_vertex_point(model_, unique_vertex);
        if (from == hex_centre_) return false;
        for (const double share : {1., 0.5, 0.25}) {
            const auto to = from + (hex_centre_ - from) * share;
            if (!is_move_unique_vertex_valid(model_, unique_vertex, to)) continue;
            cutter_.move_unique_vertex(unique_vertex, to);
            return true;
        }
        return false;
    }

    // The unique vertices of the block's tetrahedra around the vertex but
    // itself, in index order.
    std::vector<index_t> block_neighbours(index_t unique_vertex) const {
        std::vector<index_t> neighbours;
        for (const auto vertex : block_vertices(unique_vertex)) {
            for (const auto v : vertices_around({vertex}))
                neighbours.push_back(model_.unique_vertex({block_.component_id(), v}));
        }
        sort_unique(neighbours);
        return neighbours;
    }

    // Collapses into one of `targets` the candidate nearest the segment or
    // triangle `shape` that can go. Returns whether one did.
    bool collapse_nearest(const std::vector<index_t>& candidates, const auto& shape,
                          absl::Span<const index_t> targets) {
        std::vector<std::pair<double, index_t>> by_distance;
        for (const auto v : candidates) {
            by_distance.emplace_back(distance_to(mesh_.point(v), shape), v);
        }
        std::sort(by_distance.begin(), by_distance.end());
        for (const auto& [distance, vertex] : by_distance) {
            const auto unique_vertex =
                model_.unique_vertex({block_.component_id(), vertex});
            if (collapse(unique_vertex, targets)) return true;
        }
        return false;
    }

    static double distance_to(const Point<3>& point, const OwnerSegment3D& segment) {
        return point_segment_distance(point, segment).distance;
    }
    static double distance_to(const Point<3>& point, const OwnerTriangle<3>& triangle) {
        return point_triangle_distance(point, triangle).distance;
    }

    std::optional<std::array<index_t, 8>> find_edges(
        const auto& corners, const std::array<index_t, 8>& model_corners) {
        std::array<index_t, 8> vertices{};
        for (const auto& [a, b] : HEXAHEDRON_DESCRIPTOR.edge_vertices) {
            const bool inner = detail::surface_component_mesh_edges(
                                   elements_.brep, {corners[a], corners[b]})
                                   .empty();
            if (!inner && detail::surface_component_mesh_edges(
                              model_, {model_corners[a], model_corners[b]})
                              .empty()) {
                ++misses_[surface_edge];
                return std::nullopt;
            }
            const auto edge = find_block_edge(inner, model_corners[a], model_corners[b]);
            if (!edge) {
                ++misses_[inner ? inner_edge : surface_edge];
                return std::nullopt;
            }
            const auto [x, y] = mesh_.polyhedron_facet_edge_vertices(*edge);
            const auto x_unique = model_.unique_vertex({block_.component_id(), x});
            if (x_unique == model_corners[a]) {
                vertices[a] = x;
                vertices[b] = y;
            } else if (x_unique == model_corners[b]) {
                vertices[a] = y;
                vertices[b] = x;
            } else {
                throw OstraHybridBRepException(1,
                                               "[HexCombiner::find_edges] Unconsistent "
                                               "unique vertices of edge vertices");
            }
        }
        return vertices;
    }

    // Recovers one diagonal of an inner facet and its two triangles by flips.
    std::optional<std::uint8_t> make_inner_facet(const std::array<index_t, 4>& corners) {
        // The hexahedron on the other side may have made this facet already:
        // flipping its diagonal away would undo that hexahedron.
        for (std::uint8_t pattern = 0; pattern < 2; ++pattern) {
            if (has_block_facet(pattern_triangle(corners, pattern, 0), false) &&
                has_block_facet(pattern_triangle(corners, pattern, 1), false)) {
                return pattern;
            }
        }
        for (std::uint8_t pattern = 0; pattern < 2; ++pattern) {
            if (!find_block_edge(true, corners[pattern], corners[pattern + 2])) continue;
            if (make_inner_triangle(pattern_triangle(corners, pattern, 0)) &&
                make_inner_triangle(pattern_triangle(corners, pattern, 1))) {
                return pattern;
            }
            if (!options_.try_other_diagonal) return std::nullopt;
        }
        return std::nullopt;
    }

    bool make_inner_triangle(const Triangle& unique_vertices) {
        const auto triplets = component_mesh_vertex_triplets(
            model_.component_mesh_vertices(unique_vertices[0]),
            model_.component_mesh_vertices(unique_vertices[1]),
            model_.component_mesh_vertices(unique_vertices[2]), ComponentType::block());
        const auto found = triplets.find(block_.id());
        if (found == triplets.end() || found->second.size() != 1) return false;
        const auto [t0, t1, t2] = found->second.front();
        const OwnerTriangle<3> triangle{mesh_.point(t0), mesh_.point(t1),
                                        mesh_.point(t2)};
        // As for an edge, free vertices in the way may be collapsed into the
        // corners: those of the edges crossing the triangle, or those around
        // its corners when a vertex lies inside it or an edge touches its
        // border.
        return made_with_collapses(
            [&] {
                const auto info = cutter_.swap_along_patch(block_, t0, t1, t2, triangle);
                return info && info.facets.size() == 1;
            },
            [&] {
                const auto edges = detail::triangle_crossing_edges(
                    detail::BlockFlips{model_, block_}, {t0, t1, t2}, triangle);
                return edges ? crossed_vertices(*edges) : vertices_around({t0, t1, t2});
            },
            triangle, unique_vertices);
    }

    // The pattern whose two triangles the surface combining left on the facet.
    std::optional<std::uint8_t> find_boundary_facet(
        const std::array<index_t, 4>& corners) const {
        for (std::uint8_t pattern = 0; pattern < 2; ++pattern) {
            if (has_block_facet(pattern_triangle(corners, pattern, 0), true) &&
                has_block_facet(pattern_triangle(corners, pattern, 1), true)) {
                return pattern;
            }
        }
        return std::nullopt;
    }

    // Whether a facet of the block has these unique vertices, in this
    // orientation when `oriented`.
    bool has_block_facet(const Triangle& unique_vertices, bool oriented) const {
        const auto polygons = component_mesh_polygons(model_, unique_vertices);
        const auto found = polygons.block_facets.find(block_.id());
        if (found == polygons.block_facets.end()) return false;
        return std::any_of(found->second.begin(), found->second.end(),
                           [&](const PolyhedronFacet& facet) {
                               return !oriented ||
                                      same_oriented_triangle(
                                          polygon_unique_vertices(model_, block_, facet),
                                          unique_vertices);
                           });
    }

    BRepCombiningData& data_;
    const BlockCombiningOptions& options_;
    const BRep& model_;
    BRepCutter& cutter_;
    const Block3D& block_;
    const TetrahedralSolid<3>& mesh_;
    const ExtractedElements& elements_;
    const Block3D& element_block_;
    const BijectiveMapping<index_t, index_t>& mapping_;
    HexMisses misses_{};
    // The centre of the hexahedron being searched, from its model corners.
    Point<3> hex_centre_{};
    // Per facet triangle (sorted vertices), how many recorded hexahedra have
    // it; only looked up, never iterated.
    absl::flat_hash_map<std::array<index_t, 3>, int> kept_facets_;
};

// The flat tetrahedra spanning a facet of the hexahedron (its four corners).
void add_flat_tetrahedra(const SolidMesh<3>& mesh, const std::array<index_t, 4>& corners,
                         std::vector<index_t>& flat) {
    auto sorted = corners;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& around : mesh.polyhedra_around_vertex(sorted[0])) {
        const auto vertices = mesh.polyhedron_vertices(around.polyhedron);
        if (vertices.size() != 4) continue;
        std::array<index_t, 4> polyhedron_sorted;
        std::copy(vertices.begin(), vertices.end(), polyhedron_sorted.begin());
        std::sort(polyhedron_sorted.begin(), polyhedron_sorted.end());
        if (polyhedron_sorted == sorted) flat.push_back(around.polyhedron);
    }
}

// The facet with the triangle's vertices in its orientation: the first met
// around its first vertex (found without listing the polyhedra around it:
// every hexahedron's twelve triangles are looked for in each search round).
std::optional<PolyhedronFacet> oriented_facet(const SolidMesh<3>& mesh,
                                              const Triangle& triangle) {
    const auto facet_in = [&](index_t polyhedron) -> std::optional<PolyhedronFacet> {
        // Most polyhedra around the vertex miss another one: skip them
        // before reading their facets.
        const auto corners = mesh.polyhedron_vertices(polyhedron);
        const auto holds = [&corners](index_t vertex) {
            return std::find(corners.begin(), corners.end(), vertex) != corners.end();
        };
        if (!holds(triangle[1]) || !holds(triangle[2])) return std::nullopt;
        for (local_index_t f = 0; f < mesh.nb_polyhedron_facets(polyhedron); ++f) {
            const PolyhedronFacet facet{polyhedron, f};
            const auto vertices = mesh.polyhedron_facet_vertices(facet);
            if (vertices.size() == 3 && same_oriented_triangle(vertices, triangle)) {
                return facet;
            }
        }
        return std::nullopt;
    };
    const auto found = mesh.find_polyhedron_around_vertex(
        triangle[0], [&](const PolyhedronVertex& around) {
            return facet_in(around.polyhedron).has_value();
        });
    if (!found) return std::nullopt;
    return facet_in(found->polyhedron);
}

}  // namespace

HexBoundary hex_boundary(const SolidMesh<3>& mesh, const Hex& hex) {
    HexBoundary boundary;
    for (local_index_t f = 0; f < 6; ++f) {
        const auto corners = hex_facet_corners(hex.vertices, f);
        add_flat_tetrahedra(mesh, corners, boundary.flat);
        for (int t = 0; t < 2; ++t) {
            const auto facet =
                oriented_facet(mesh, pattern_triangle(corners, hex.diagonals[f], t));
            if (!facet) continue;
            boundary.inside.push_back(facet->polyhedron);
            if (const auto outside = mesh.polyhedron_adjacent(*facet)) {
                boundary.outside.push_back(*outside);
                boundary.across[2 * f + t] = *outside;
            }
        }
    }
    return boundary;
}

std::vector<index_t> hex_interior(const SolidMesh<3>& mesh, const HexBoundary& boundary) {
    std::vector<index_t> interior;
    if (!boundary.is_closed()) return interior;
    auto stack = boundary.inside;
    // A set: from an inverted hexahedron the flood runs through the block.
    absl::flat_hash_set<index_t> excluded(boundary.outside.begin(),
                                          boundary.outside.end());
    while (!stack.empty()) {
        const auto polyhedron = stack.back();
        stack.pop_back();
        if (!excluded.insert(polyhedron).second) continue;
        interior.push_back(polyhedron);
        for (local_index_t f = 0; f < 4; ++f) {
            if (const auto next = mesh.polyhedron_adjacent({polyhedron, f}))
                stack.push_back(*next);
        }
    }
    return interior;
}

namespace {

// Flags the tetrahedra inside one recorded hexahedron: those behind its
// twelve facet triangles, flooded without crossing them, and the flat
// tetrahedra spanning its facets. False when the twelve triangles are not
// all there: the interior is then left in place, flat tetrahedra included
// (removing them would open a hole).
bool flag_hex_interior(const SolidMesh<3>& mesh, const Hex& hex,
                       std::vector<bool>& to_delete) {
    const auto boundary = hex_boundary(mesh, hex);
    if (!boundary.is_closed()) return false;
    for (const auto flat : boundary.flat) to_delete[flat] = true;
    for (const auto inside : hex_interior(mesh, boundary)) to_delete[inside] = true;
    return true;
}

// Returns the number of hexahedra built.
index_t build_hexes(BRepCombiningData& data, const Block3D& block) {
    auto& modifiable = data.builder().modifiable_block(block.id());
    auto& mesh = dynamic_cast<HybridSolid<3>&>(modifiable.modifiable_mesh());
    std::vector<bool> to_delete(mesh.nb_polyhedra(), false);
    // A hexahedron whose tetrahedra could not all be found would overlap the
    // ones left in place: it is not built.
    std::vector<std::array<index_t, 8>> emptied;
    for (index_t i = 0; i < data.nb_hexes(block); ++i) {
        const auto& hex = data.hex(block, i);
        if (hex && flag_hex_interior(mesh, *hex, to_delete)) emptied.push_back(hex->vertices);
    }
    return create_hexes_over_tetrahedra(mesh, std::move(to_delete), emptied);
}

// Whether the hexahedron recorded for the element has its twelve triangles
// (its boundary is closed): asked of every record in each repair round, it
// stops at the first triangle missing.
bool is_whole_hex(const BRepCombiningData& data, const Block3D& block, index_t element) {
    const auto& hex = data.hex(block, element);
    if (!hex) return false;
    for (local_index_t f = 0; f < 6; ++f) {
        const auto corners = hex_facet_corners(hex->vertices, f);
        for (int t = 0; t < 2; ++t) {
            if (!oriented_facet(block.mesh(),
                                pattern_triangle(corners, hex->diagonals[f], t)))
                return false;
        }
    }
    return true;
}

// Whether each element hexahedron of the block is whole, kept while the
// model and the hexahedron's record stay as they were: the repair rounds and
// the count after them ask again of every hexahedron, mostly with nothing
// changed since.
class WholeHexes {
public:
    WholeHexes(BRepCombiningData& data, const Block3D& block)
        : data_(data), block_(block), entries_(data.nb_hexes(block)) {}

    bool operator()(index_t element) {
        const Stamp now =
            std::pair{data_.modifier().nb_changes(), block_.mesh().nb_polyhedra()};
        auto& entry = entries_[element];
        if (entry.stamp != now) entry = {now, is_whole_hex(data_, block_, element)};
        return entry.whole;
    }

    // The hexahedron's record changed.
    void forget(index_t element) { entries_[element].stamp.reset(); }

private:
    using Stamp = std::optional<std::pair<std::uint64_t, index_t>>;
    struct Entry {
        Stamp stamp;
        bool whole{false};
    };

    BRepCombiningData& data_;
    const Block3D& block_;
    std::vector<Entry> entries_;
};

}  // namespace

void combining_blocks(BRepCombiningData& data) {
    combining_blocks(data, BlockCombiningOptions{});
}

void combining_blocks(BRepCombiningData& data, const BlockCombiningOptions& options) {
    ProgressLogger progress{0, "Hexahedra from tetrahedra", data.model().nb_blocks()};
    HexMisses misses{};
    index_t nb_found = 0;
    index_t nb_element_hexes = 0;
    for (const auto& block : data.model().blocks()) {
        HexCombiner combiner{data, block, options};
        // The flips that recover one hexahedron's edges and facets may undo
        // those of a hexahedron found before it: whole means with its twelve
        // triangles.
        WholeHexes whole{data, block};
        const auto is_whole = [&](index_t i) { return whole(i); };
        const auto search = [&](index_t i) {
            const auto hex = combiner.find_hex(i);
            if (!hex) return false;
            combiner.register_hex(i, *hex);
            whole.forget(i);
            return is_whole(i);
        };
        search_records(data.nb_hexes(block), options.nb_repair_rounds, combiner.misses(),
                       search, is_whole, options.keep_whole_hexes);
        for (index_t i = 0; i < data.nb_hexes(block); ++i)
            nb_found += is_whole(i) ? 1 : 0;
        nb_element_hexes += data.nb_hexes(block);
        misses += combiner.misses();
        progress.increment();
    }
    log_misses<nb_hex_misses>(
        "Hexahedra",
        {"corner without image", "inner edge", "surface edge",
         "boundary quadrangle missing", "boundary triangles missing", "inner facet",
         "facet on several surfaces or quadrangles",
         "inner facet on the block's boundary"},
        misses);
    progress.set_result(absl::StrCat(nb_found, " of the element model's ",
                                     nb_element_hexes,
                                     " hexahedra found among the tetrahedra"));
}

void build_blocks_hexes(BRepCombiningData& data) {
    ProgressLogger progress{1, "block hexahedra", data.model().nb_blocks()};
    index_t nb_built = 0;
    index_t nb_element_hexes = 0;
    for (const auto& block : data.model().blocks()) {
        nb_built += build_hexes(data, block);
        nb_element_hexes += data.nb_hexes(block);
        progress.increment();
    }
    Logger::debug("[Combining] ", nb_built, " of the ", nb_element_hexes,
                  " element hexahedra built");
}

}  // namespace ostra::internal
