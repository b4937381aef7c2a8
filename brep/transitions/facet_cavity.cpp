#include "brep/transitions/facet_cavity.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <vector>

#include "brep/transitions/oriented_triangle.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// Larger regions make for a pyramid the tetrahedra around it barely hold.
constexpr std::size_t MAX_CAVITY_SIZE = 32;

using Edge = std::pair<index_t, index_t>;

// The tetrahedra in front of a covered facet that an apex at `apex` must
// replace, grown from the diagonal's shell.
class FacetCavity {
public:
    FacetCavity(const HybridSolid<3>& solid, const CoveredFacet& facet,
                const KeptFeatures& kept, const Point<3>& apex)
        : solid_(solid), facet_(facet), kept_(kept), apex_(apex) {}

    // Takes in tetrahedra until the apex sees every boundary triangle but the
    // facet's; false when that would cross the solid's border, a cell of
    // another type or a kept triangle, or take too many.
    bool grow(absl::Span<const index_t> shell) {
        for (const auto tetrahedron : shell) add(tetrahedron);
        // A triangle's visibility depends on it and the apex only: one scan
        // of the growing list settles every boundary triangle.
        for (std::size_t i = 0; i < tetrahedra_.size(); ++i) {
            for (local_index_t k = 0; k < 4; ++k) {
                const PolyhedronFacet facet{tetrahedra_[i], k};
                if (is_base(facet)) continue;
                const auto adjacent = solid_.polyhedron_adjacent(facet);
                if (adjacent && contains(*adjacent)) continue;
                if (sees(facet)) continue;
                if (!adjacent ||
                    solid_.polyhedron_type(*adjacent) != CellType::tetrahedron ||
                    is_kept_triangle(facet) || tetrahedra_.size() == MAX_CAVITY_SIZE) {
                    return false;
                }
                add(*adjacent);
            }
        }
        return true;
    }

    // The cavity filled from the apex; none when it is not a ball, would
    // remove a kept feature, or leaves more than one vertex inside.
    std::optional<ShellRetiling> retiling() const {
        const auto boundary = boundary_triangles();
        if (!is_sphere(boundary)) return std::nullopt;
        const auto apex = inner_vertex(boundary);
        if (!apex || has_kept_inner_element(boundary)) return std::nullopt;
        const auto& f = facet_.vertices;
        ShellRetiling retiling;
        retiling.removed_tetrahedra = tetrahedra_;
        retiling.pyramid = {f[0], f[3], f[2], f[1], *apex};
        retiling.new_apex = apex_;
        for (const auto& facet : boundary) {
            if (!is_base(facet)) retiling.tetrahedra.push_back(cone(facet, *apex));
        }
        return retiling;
    }

private:
    void add(index_t tetrahedron) {
        tetrahedra_.push_back(tetrahedron);
        members_.insert(tetrahedron);
    }

    bool contains(index_t tetrahedron) const { return members_.contains(tetrahedron); }

    std::array<index_t, 3> vertices(const PolyhedronFacet& facet) const {
        const auto v = solid_.polyhedron_facet_vertices(facet);
        return {v[0], v[1], v[2]};
    }

    // One of the facet's two triangles, which the pyramid's base replaces.
    bool is_base(const PolyhedronFacet& facet) const {
        const auto& f = facet_.vertices;
        return (facet.polyhedron == facet_.first_tetrahedron &&
                same_oriented_triangle(vertices(facet), std::array{f[0], f[2], f[1]})) ||
               (facet.polyhedron == facet_.last_tetrahedron &&
                same_oriented_triangle(vertices(facet), std::array{f[0], f[3], f[2]}));
    }

    // The tetrahedron with `apex` in place of the vertex opposite the facet
    // (the descriptor's facet k is opposite vertex k), oriented as it was.
    std::array<index_t, 4> cone(const PolyhedronFacet& facet, index_t apex) const {
        const auto v = solid_.polyhedron_vertices(facet.polyhedron);
        std::array<index_t, 4> tetrahedron{v[0], v[1], v[2], v[3]};
        tetrahedron[facet.facet_id] = apex;
        return tetrahedron;
    }

    bool sees(const PolyhedronFacet& facet) const {
        const auto v = cone(facet, NEW_APEX);
        std::array<const Point<3>*, 4> p{};
        for (std::size_t i = 0; i < 4; ++i) {
            p[i] = v[i] == NEW_APEX ? &apex_ : &solid_.point(v[i]);
        }
        return orient3d(*p[0], *p[1], *p[2], *p[3]) == Sign::positive &&
               tetrahedron_quality(OwnerTetrahedron{*p[0], *p[1], *p[2], *p[3]}) >=
                   MIN_RETILED_TETRAHEDRON_QUALITY;
    }

    bool is_kept_triangle(const PolyhedronFacet& facet) const {
        return kept_.triangle && kept_.triangle(vertices(facet));
    }

    std::vector<PolyhedronFacet> boundary_triangles() const {
        std::vector<PolyhedronFacet> boundary;
        for (const auto tetrahedron : tetrahedra_) {
            for (local_index_t k = 0; k < 4; ++k) {
                const auto adjacent = solid_.polyhedron_adjacent({tetrahedron, k});
                if (!adjacent || !contains(*adjacent))
                    boundary.push_back({tetrahedron, k});
            }
        }
        return boundary;
    }

    // Every edge met once each way, each vertex's triangles one fan, one
    // piece, and Euler characteristic 2.
    bool is_sphere(const std::vector<PolyhedronFacet>& boundary) const {
        absl::flat_hash_set<Edge> edges;
        absl::flat_hash_map<index_t, std::vector<Edge>> links;
        for (const auto& facet : boundary) {
            const auto v = vertices(facet);
            for (std::size_t i = 0; i < 3; ++i) {
                if (!edges.insert({v[i], v[(i + 1) % 3]}).second) return false;
                links[v[i]].push_back({v[(i + 1) % 3], v[(i + 2) % 3]});
            }
        }
        for (const auto& [from, to] : edges) {
            if (!edges.contains({to, from})) return false;
        }
        for (const auto& [vertex, link] : links) {
            if (!is_one_cycle(link)) return false;
        }
        const auto nb_vertices = static_cast<std::ptrdiff_t>(links.size());
        const auto nb_edges = static_cast<std::ptrdiff_t>(edges.size() / 2);
        const auto nb_triangles = static_cast<std::ptrdiff_t>(boundary.size());
        return nb_vertices - nb_edges + nb_triangles == 2 && is_connected(boundary);
    }

    static bool is_one_cycle(const std::vector<Edge>& link) {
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

    // Walks the triangles across their shared edges.
    bool is_connected(const std::vector<PolyhedronFacet>& boundary) const {
        absl::flat_hash_map<Edge, std::size_t> triangle_of;
        for (std::size_t t = 0; t < boundary.size(); ++t) {
            const auto v = vertices(boundary[t]);
            for (std::size_t i = 0; i < 3; ++i) triangle_of[{v[i], v[(i + 1) % 3]}] = t;
        }
        std::vector<bool> reached(boundary.size(), false);
        std::vector<std::size_t> stack{0};
        reached[0] = true;
        std::size_t nb_reached = 1;
        while (!stack.empty()) {
            const auto v = vertices(boundary[stack.back()]);
            stack.pop_back();
            for (std::size_t i = 0; i < 3; ++i) {
                const auto t = triangle_of.at({v[(i + 1) % 3], v[i]});
                if (reached[t]) continue;
                reached[t] = true;
                ++nb_reached;
                stack.push_back(t);
            }
        }
        return nb_reached == boundary.size();
    }

    // The apex's vertex: a new one when no vertex is left inside, the one
    // inside (moved) otherwise.
    std::optional<index_t> inner_vertex(
        const std::vector<PolyhedronFacet>& boundary) const {
        absl::flat_hash_set<index_t> on_boundary;
        for (const auto& facet : boundary) {
            for (const auto v : vertices(facet)) on_boundary.insert(v);
        }
        std::optional<index_t> inner;
        for (const auto tetrahedron : tetrahedra_) {
            for (const auto v : solid_.polyhedron_vertices(tetrahedron)) {
                if (on_boundary.contains(v) || v == inner) continue;
                if (inner || (kept_.vertex && kept_.vertex(v))) return std::nullopt;
                inner = v;
            }
        }
        return inner.value_or(NEW_APEX);
    }

    bool has_kept_inner_element(const std::vector<PolyhedronFacet>& boundary) const {
        absl::flat_hash_set<Edge> boundary_edges;
        for (const auto& facet : boundary) {
            const auto v = vertices(facet);
            for (std::size_t i = 0; i < 3; ++i) {
                boundary_edges.insert(std::minmax(v[i], v[(i + 1) % 3]));
            }
        }
        for (const auto tetrahedron : tetrahedra_) {
            const auto v = solid_.polyhedron_vertices(tetrahedron);
            for (local_index_t e = 0; e < TETRAHEDRON_DESCRIPTOR.nb_edges; ++e) {
                const auto [i, j] = TETRAHEDRON_DESCRIPTOR.edge_vertices[e];
                const Edge edge = std::minmax(v[i], v[j]);
                if (!boundary_edges.contains(edge) && kept_.edge &&
                    kept_.edge(edge.first, edge.second)) {
                    return true;
                }
            }
            for (local_index_t k = 0; k < 4; ++k) {
                const auto adjacent = solid_.polyhedron_adjacent({tetrahedron, k});
                if (adjacent && contains(*adjacent) &&
                    is_kept_triangle({tetrahedron, k})) {
                    return true;
                }
            }
        }
        return false;
    }

    const HybridSolid<3>& solid_;
    const CoveredFacet& facet_;
    const KeptFeatures& kept_;
    const Point<3>& apex_;
    std::vector<index_t> tetrahedra_;
    absl::flat_hash_set<index_t> members_;
};

}  // namespace

std::optional<ShellRetiling> retile_facet_cavity(const HybridSolid<3>& solid,
                                                 const CoveredFacet& facet,
                                                 double min_pyramid_quality,
                                                 const KeptFeatures& kept) {
    const auto shell = diagonal_shell(solid, facet);
    if (!shell) return std::nullopt;
    std::optional<ShellRetiling> best;
    double best_score = 0;
    for (const auto height : NEW_APEX_HEIGHTS) {
        const auto apex = apex_in_front(solid, facet, height);
        if (!apex) return std::nullopt;
        FacetCavity cavity{solid, facet, kept, *apex};
        if (!cavity.grow(shell->tetrahedra)) continue;
        auto candidate = cavity.retiling();
        if (!candidate) continue;
        const auto rating = rate_retiling(solid, *candidate);
        if (!rating || rating->pyramid < min_pyramid_quality ||
            (best && rating->overall <= best_score)) {
            continue;
        }
        best_score = rating->overall;
        candidate->pyramid_quality = rating->pyramid;
        best = std::move(candidate);
    }
    return best;
}

}  // namespace ostra::internal
