/*
 * Grows a ball of cells around a point and tests whether it can be refilled by joining each outer
 * facet to that point. grow takes in, cell by cell, whatever lies behind an outer triangle the
 * point sees too poorly. filling then checks that the outer facets form one oriented sphere with
 * at most one vertex and no kept feature or quadrangle inside. The cavity stores references to the
 * solid, the kept features and the point, which must outlive it.
 */
#include "brep/transitions/tetrahedron_cavity.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <utility>

#include "brep/transitions/pyramid_corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

using Edge = std::pair<index_t, index_t>;

// True when the (next, previous) link edges around one vertex chain into one cycle that uses them
// all: the walk follows the first edge leaving the current vertex and must return to the start
// after exactly link.size() steps. For {(b,c),(c,d),(d,b)} the walk goes b, c, d, b at the third
// step, and 3 == 3. Two separate fans of three facets each close after 3 of 6 steps and fail.
bool is_one_cycle(const std::vector<Edge>& link) {
    auto current = link.front().first;
    for (std::size_t step = 0; step < link.size(); ++step) {
        const auto next =
            std::find_if(link.begin(), link.end(),
                         [current](const Edge& e) { return e.first == current; });
        if (next == link.end()) return false;
        current = next->second;
        if (current == link.front().first) return step + 1 == link.size();
    }
    return false;
}

}  // namespace

// model and block are captured by reference too, so they must also outlive the result.
KeptFeatures block_features(const BRep& model, const Block3D& block,
                            const detail::BlockFlips& flips) {
    return {
        .edge = [&flips](index_t a, index_t b) { return flips.is_edge_on_feature(a, b); },
        .triangle =
            [&flips](const std::array<index_t, 3>& triangle) {
                return flips.is_facet_on_surface(triangle);
            },
        .vertex =
            [&model, &block](index_t vertex) {
                // A block vertex without a model vertex (NO_ID) is never kept.
                const auto unique_vertex =
                    model.unique_vertex({block.component_id(), vertex});
                return unique_vertex != NO_ID &&
                       model.component_mesh_vertices(unique_vertex).size() > 1;
            }};
}

TetrahedronCavity::TetrahedronCavity(
    const HybridSolid<3>& solid, const KeptFeatures& kept, const Point<3>& apex,
    std::function<bool(const PolyhedronFacet&)> is_left_open, const CavityLimits& limits)
    : solid_(solid),
      kept_(kept),
      apex_(apex),
      is_left_open_(std::move(is_left_open)),
      limits_(limits) {}

bool TetrahedronCavity::grow(absl::Span<const index_t> start) {
    for (const auto tetrahedron : start) add(tetrahedron);
    // A facet's visibility depends on it and the apex only: one scan of the
    // growing list settles every boundary facet.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        for (local_index_t k = 0; k < solid_.nb_polyhedron_facets(cells_[i]); ++k) {
            const PolyhedronFacet facet{cells_[i], k};
            if (is_left_open_(facet)) continue;
            const auto adjacent = solid_.polyhedron_adjacent(facet);
            if (adjacent && contains(*adjacent)) continue;
            if (sees(facet)) continue;
            // Reached only when the point sees the facet too poorly, so the cell behind it must
            // join; any failure ends the growth. A non-triangle facet is a pyramid base, and the
            // size test runs before adding, so growth adds no cell beyond max_size.
            if (!adjacent || !can_take(*adjacent) || vertices(facet).size() != 3 ||
                is_kept_triangle(facet) || cells_.size() == limits_.max_size) {
                return false;
            }
            // Appended cells are scanned later in this same loop, which re-reads cells_.size().
            add(*adjacent);
        }
    }
    return true;
}

std::optional<TetrahedronCavity::Filling> TetrahedronCavity::filling() const {
    auto boundary = boundary_triangles();
    if (!is_sphere(boundary)) return std::nullopt;
    const auto apex = inner_vertex(boundary);
    if (!apex || has_kept_inner_element(boundary)) return std::nullopt;
    return Filling{cells_, std::move(boundary), *apex};
}

std::array<index_t, 4> TetrahedronCavity::cone(const PolyhedronFacet& facet,
                                               index_t apex) const {
    const auto v = solid_.polyhedron_vertices(facet.polyhedron);
    std::array<index_t, 4> tetrahedron{v[0], v[1], v[2], v[3]};
    // For facet 2 of (a,b,c,d) this gives (a,b,apex,d).
    tetrahedron[facet.facet_id] = apex;
    return tetrahedron;
}

absl::InlinedVector<index_t, 5> TetrahedronCavity::cell(const PolyhedronFacet& facet,
                                                        index_t apex) const {
    // A pyramid's triangle facets give four vertices here and its base five; sees tells them apart
    // by that count.
    if (solid_.polyhedron_type(facet.polyhedron) == CellType::tetrahedron) {
        const auto tetrahedron = cone(facet, apex);
        return {tetrahedron.begin(), tetrahedron.end()};
    }
    // Facets list their vertices with the normal into their cell, where the
    // apex stands: the base order of a positive cell.
    auto cell = vertices(facet);
    absl::InlinedVector<index_t, 5> result{cell.begin(), cell.end()};
    result.push_back(apex);
    return result;
}

void TetrahedronCavity::add(index_t cell) {
    cells_.push_back(cell);
    members_.insert(cell);
}

bool TetrahedronCavity::can_take(index_t cell) const {
    const auto type = solid_.polyhedron_type(cell);
    return type == CellType::tetrahedron ||
           (type == CellType::pyramid && limits_.min_pyramid_quality > 0);
}

absl::InlinedVector<index_t, 4> TetrahedronCavity::vertices(
    const PolyhedronFacet& facet) const {
    const auto v = solid_.polyhedron_facet_vertices(facet);
    return {v.begin(), v.end()};
}

bool TetrahedronCavity::sees(const PolyhedronFacet& facet) const {
    // NEW_APEX is a placeholder index whose position is apex_.
    const auto v = cell(facet, NEW_APEX);
    absl::InlinedVector<Point<3>, 5> p;
    for (const auto vertex : v)
        p.push_back(vertex == NEW_APEX ? apex_ : solid_.point(vertex));
    if (p.size() == 5) {
        // A pyramid taken in may come back as poor as it was.
        absl::InlinedVector<Point<3>, 5> old;
        for (const auto vertex : solid_.polyhedron_vertices(facet.polyhedron))
            old.push_back(solid_.point(vertex));
        const auto rating = pyramid_rating(p);
        // The bar is the lower of min_pyramid_quality and the old pyramid's rating, an unrated old
        // one counting 0: with 0.3 and an old 0.1, any new rating of 0.1 or more passes; an
        // unrated new pyramid never does.
        return rating && *rating >= std::min(limits_.min_pyramid_quality,
                                             pyramid_rating(old).value_or(0));
    }
    // Both must hold: positive orientation and a quality of at least min_quality.
    return orient3d(p[0], p[1], p[2], p[3]) == Sign::positive &&
           tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]}) >=
               limits_.min_quality;
}

bool TetrahedronCavity::is_kept_triangle(const PolyhedronFacet& facet) const {
    const auto v = vertices(facet);
    return v.size() == 3 && kept_.triangle && kept_.triangle({v[0], v[1], v[2]});
}

std::vector<PolyhedronFacet> TetrahedronCavity::boundary_triangles() const {
    std::vector<PolyhedronFacet> boundary;
    // Every facet whose neighbour is absent or outside the ball, quadrangles and left-open facets
    // included.
    for (const auto cell : cells_) {
        for (local_index_t k = 0; k < solid_.nb_polyhedron_facets(cell); ++k) {
            const auto adjacent = solid_.polyhedron_adjacent({cell, k});
            if (!adjacent || !contains(*adjacent)) boundary.push_back({cell, k});
        }
    }
    return boundary;
}

// Every edge met once each way, each vertex's facets one fan, one piece,
// and Euler characteristic 2.
bool TetrahedronCavity::is_sphere(const std::vector<PolyhedronFacet>& boundary) const {
    // A directed edge run twice, by two facets oriented alike or by a facet listed twice, fails at
    // once.
    absl::flat_hash_set<Edge> edges;
    absl::flat_hash_map<index_t, std::vector<Edge>> links;
    for (const auto& facet : boundary) {
        const auto v = vertices(facet);
        const auto n = v.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!edges.insert({v[i], v[(i + 1) % n]}).second) return false;
            // Around v[i] the facet adds the link edge from its next to its previous vertex.
            links[v[i]].push_back({v[(i + 1) % n], v[(i + n - 1) % n]});
        }
    }
    for (const auto& [from, to] : edges) {
        if (!edges.contains({to, from})) return false;
    }
    for (const auto& [vertex, link] : links) {
        if (!is_one_cycle(link)) return false;
    }
    const auto nb_vertices = static_cast<std::ptrdiff_t>(links.size());
    // Each edge was counted once per direction. One tetrahedron: 4 vertices, 12 / 2 = 6 edges, 4
    // facets, 4 - 6 + 4 = 2.
    const auto nb_edges = static_cast<std::ptrdiff_t>(edges.size() / 2);
    const auto nb_facets = static_cast<std::ptrdiff_t>(boundary.size());
    // A sphere plus a separate torus also sums to 2 + 0 = 2, hence the walk. An empty boundary
    // gives 0 and never reaches is_connected, which starts at boundary[0].
    return nb_vertices - nb_edges + nb_facets == 2 && is_connected(boundary);
}

// Walks the facets across their shared edges.
bool TetrahedronCavity::is_connected(const std::vector<PolyhedronFacet>& boundary) const {
    // The facet across an edge is the one running its reverse, which is_sphere has checked exists,
    // so at() below finds it.
    absl::flat_hash_map<Edge, std::size_t> facet_of;
    for (std::size_t t = 0; t < boundary.size(); ++t) {
        const auto v = vertices(boundary[t]);
        for (std::size_t i = 0; i < v.size(); ++i)
            facet_of[{v[i], v[(i + 1) % v.size()]}] = t;
    }
    std::vector<bool> reached(boundary.size(), false);
    std::vector<std::size_t> stack{0};
    reached[0] = true;
    std::size_t nb_reached = 1;
    while (!stack.empty()) {
        const auto v = vertices(boundary[stack.back()]);
        stack.pop_back();
        for (std::size_t i = 0; i < v.size(); ++i) {
            const auto t = facet_of.at({v[(i + 1) % v.size()], v[i]});
            if (reached[t]) continue;
            reached[t] = true;
            ++nb_reached;
            stack.push_back(t);
        }
    }
    return nb_reached == boundary.size();
}

std::optional<index_t> TetrahedronCavity::inner_vertex(
    const std::vector<PolyhedronFacet>& boundary) const {
    absl::flat_hash_set<index_t> on_boundary;
    for (const auto& facet : boundary) {
        for (const auto v : vertices(facet)) on_boundary.insert(v);
    }
    // A second distinct inner vertex, or a kept first one, refuses the filling.
    std::optional<index_t> inner;
    for (const auto cell : cells_) {
        for (const auto v : solid_.polyhedron_vertices(cell)) {
            if (on_boundary.contains(v) || v == inner) continue;
            if (inner || (kept_.vertex && kept_.vertex(v))) return std::nullopt;
            inner = v;
        }
    }
    return inner.value_or(NEW_APEX);
}

bool TetrahedronCavity::has_kept_inner_element(
    const std::vector<PolyhedronFacet>& boundary) const {
    // Unordered, as cells list their edges either way; kept edges on the boundary stay and are
    // allowed.
    absl::flat_hash_set<Edge> boundary_edges;
    for (const auto& facet : boundary) {
        const auto v = vertices(facet);
        for (std::size_t i = 0; i < v.size(); ++i) {
            boundary_edges.insert(std::minmax(v[i], v[(i + 1) % v.size()]));
        }
    }
    for (const auto cell : cells_) {
        const auto v = solid_.polyhedron_vertices(cell);
        const auto& descriptor = solid_.polyhedron_descriptor(cell);
        for (local_index_t e = 0; e < descriptor.nb_edges; ++e) {
            const auto [i, j] = descriptor.edge_vertices[e];
            const Edge edge = std::minmax(v[i], v[j]);
            if (!boundary_edges.contains(edge) && kept_.edge &&
                kept_.edge(edge.first, edge.second)) {
                return true;
            }
        }
        for (local_index_t k = 0; k < descriptor.nb_facets; ++k) {
            const auto adjacent = solid_.polyhedron_adjacent({cell, k});
            // A facet shared by two members is inside the ball and disappears: a quadrangle or
            // kept triangle there refuses the filling.
            if (adjacent && contains(*adjacent) &&
                (descriptor.facet_sizes[k] != 3 || is_kept_triangle({cell, k}))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace ostra::internal
