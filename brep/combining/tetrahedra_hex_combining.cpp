#include "brep/combining/tetrahedra_hex_combining.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "brep/combining/border_surface_quad.h"
#include "brep/combining/brep_combining_data.h"
#include "brep/combining/hexes_over_tetrahedra.h"
#include "brep/combining/quad_over_triangles.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/transitions/oriented_triangle.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/helpers/component_mesh_elements.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {
namespace {

using Corners = std::array<index_t, 8>;
using SortedQuad = std::array<index_t, 4>;
using SortedTriangle = std::array<index_t, 3>;
using Neighbours = absl::InlinedVector<index_t, 24>;

SortedTriangle sorted(const std::array<index_t, 3>& triangle) {
    auto key = triangle;
    std::sort(key.begin(), key.end());
    return key;
}

SortedQuad sorted_facet(const Corners& corners, local_index_t facet) {
    auto key = hex_facet_corners(corners, facet);
    std::sort(key.begin(), key.end());
    return key;
}


// What must stay as it is inside a block (the model's lines and surfaces
// running through it), and what its border facets may become.
struct BlockFeatures {
    // Whether the edge is on a line (a surface's edges that a hexahedron
    // removes go with its triangles, which `triangle` and `surface_quad`
    // decide on).
    std::function<bool(index_t, index_t)> edge;
    std::function<bool(const std::array<index_t, 3>&)> triangle;
    // The quadrangle that the facet's two triangles on the block's border
    // make on their surface; none when they are not two triangles of one
    // surface bounding this block only.
    std::function<std::optional<SurfaceQuad>(const SortedTriangle&, const SortedTriangle&)>
        surface_quad;
    // Whether the vertex is on a line or surface, and the smallest scaled
    // Jacobian asked of a hexahedron with such a corner.
    std::function<bool(index_t)> vertex_on_boundary;
    double min_quality_on_boundary;
};

// A group of tetrahedra whose union is the hexahedron on `corners`.
struct Candidate {
    Corners corners;
    double quality;
    // Sorted.
    absl::InlinedVector<index_t, 8> tetrahedra;
    // Per facet triangle (2 f + t), the polyhedron across it, NO_ID on the
    // block's border.
    std::array<index_t, 12> across;
    // Per facet triangle, its sorted vertices.
    std::array<SortedTriangle, 12> triangles;
};

class TetrahedraHexSearch {
public:
    TetrahedraHexSearch(const SolidMesh<3>& solid, double min_scaled_jacobian,
                        const BlockFeatures& features)
        : solid_(solid), min_quality_(min_scaled_jacobian), features_(features) {
        collect_neighbours();
        collect_hex_facets();
    }

    // Every hexahedron held by tetrahedra, best first (ties in the order of
    // their smallest vertex, then of the search around it).
    std::vector<Candidate> candidates() const {
        std::vector<std::vector<Candidate>> per_vertex(neighbours_.size());
        parallel_for(tbb::blocked_range<index_t>(0, static_cast<index_t>(neighbours_.size())),
                     [&](const tbb::blocked_range<index_t>& range) {
                         for (auto v = range.begin(); v != range.end(); ++v)
                             per_vertex[v] = candidates_at(v);
                     });
        std::vector<Candidate> result;
        for (auto& found : per_vertex) {
            for (auto& candidate : found) result.push_back(std::move(candidate));
        }
        std::stable_sort(result.begin(), result.end(),
                         [](const Candidate& a, const Candidate& b) {
                             return a.quality > b.quality;
                         });
        return result;
    }

    // The facet of a hexahedron built before that holds this triangle.
    const SortedQuad* hex_facet_of(const SortedTriangle& triangle) const {
        const auto found = hex_facets_.find(triangle);
        return found == hex_facets_.end() ? nullptr : &found->second;
    }

private:
    void collect_neighbours() {
        neighbours_.assign(solid_.nb_vertices(), {});
        for (index_t p = 0; p < solid_.nb_polyhedra(); ++p) {
            if (!is_tetrahedron(p)) continue;
            for (const auto& [a, b] : solid_.polyhedron_edges_vertices(p)) {
                neighbours_[a].push_back(b);
                neighbours_[b].push_back(a);
            }
        }
        for (auto& around : neighbours_) {
            std::sort(around.begin(), around.end());
            around.erase(std::unique(around.begin(), around.end()), around.end());
        }
    }

    void collect_hex_facets() {
        for (index_t p = 0; p < solid_.nb_polyhedra(); ++p) {
            if (!solid_.is_polyhedron_active(p) ||
                solid_.polyhedron_type(p) != CellType::hexahedron)
                continue;
            const auto vertices = solid_.polyhedron_vertices(p);
            Corners corners;
            std::copy(vertices.begin(), vertices.end(), corners.begin());
            for (local_index_t f = 0; f < 6; ++f) {
                const auto facet = hex_facet_corners(corners, f);
                const auto key = sorted_facet(corners, f);
                for (const auto& pattern : FACET_PATTERN_TRIANGLES) {
                    for (const auto& t : pattern)
                        hex_facets_[sorted({facet[t[0]], facet[t[1]], facet[t[2]]})] = key;
                }
                if (solid_.polyhedron_adjacent({p, f})) continue;
                for (const auto corner : facet) hex_border_vertices_.insert(corner);
            }
        }
    }

    bool is_tetrahedron(index_t p) const {
        return solid_.is_polyhedron_active(p) &&
               solid_.polyhedron_type(p) == CellType::tetrahedron;
    }

    // The corner's scaled Jacobian reaches the threshold.
    bool good_corner(index_t corner, index_t a, index_t b, index_t c) const {
        return scaled_corner_jacobian(solid_.point(corner), solid_.point(a),
                                      solid_.point(b), solid_.point(c)) >= min_quality_;
    }

    // The vertices after `lowest` that neighbour all of `vertices`.
    Neighbours common_neighbours(std::initializer_list<index_t> vertices,
                                 index_t lowest) const {
        Neighbours result;
        const auto& first = neighbours_[*vertices.begin()];
        for (auto it = std::upper_bound(first.begin(), first.end(), lowest);
             it != first.end(); ++it) {
            const bool everywhere = std::all_of(
                vertices.begin() + 1, vertices.end(), [&](index_t vertex) {
                    return std::binary_search(neighbours_[vertex].begin(),
                                              neighbours_[vertex].end(), *it);
                });
            if (everywhere) result.push_back(*it);
        }
        return result;
    }

    // The hexahedra whose smallest vertex is `v` (as corner 0), each once:
    // its first edge leads to the smallest of its three neighbours. Edges
    // grow corner by corner, each corner's Jacobian checked as soon as its
    // three edges are known, so that the isotropic tetrahedra's many
    // non-orthogonal triples go early.
    std::vector<Candidate> candidates_at(index_t v) const {
        std::vector<Candidate> found;
        const auto& around = neighbours_[v];
        const auto first = std::upper_bound(around.begin(), around.end(), v);
        for (auto ia = first; ia != around.end(); ++ia) {
            const auto a = *ia;
            for (auto ib = ia + 1; ib != around.end(); ++ib) {
                for (auto ic = ia + 1; ic != around.end(); ++ic) {
                    if (ib == ic || !good_corner(v, a, *ib, *ic)) continue;
                    search_from_corner(v, a, *ib, *ic, found);
                }
            }
        }
        return found;
    }

    // Corners 0, 1, 3, 4 are v, a, b, c; the others follow.
    void search_from_corner(index_t v, index_t a, index_t b, index_t c,
                            std::vector<Candidate>& found) const {
        const auto distinct = [](std::initializer_list<index_t> vertices) {
            for (auto i = vertices.begin(); i != vertices.end(); ++i) {
                if (std::find(i + 1, vertices.end(), *i) != vertices.end()) return false;
            }
            return true;
        };
        for (const auto x : common_neighbours({a, b}, v)) {
            if (x == c) continue;
            for (const auto y : common_neighbours({a, c}, v)) {
                if (!distinct({b, x, y}) || !good_corner(a, x, v, y)) continue;
                for (const auto z : common_neighbours({b, c}, v)) {
                    if (!distinct({a, x, y, z}) || !good_corner(b, v, x, z) ||
                        !good_corner(c, z, y, v))
                        continue;
                    for (const auto w : common_neighbours({x, y, z}, v)) {
                        if (!distinct({a, b, c, w}) || !good_corner(x, b, a, w) ||
                            !good_corner(y, c, w, a) || !good_corner(w, y, z, x) ||
                            !good_corner(z, w, c, b))
                            continue;
                        if (auto candidate = held_hexahedron({v, a, x, b, c, y, w, z}))
                            found.push_back(std::move(*candidate));
                    }
                }
            }
        }
    }

    // The tetrahedra whose union is the hexahedron, when there are: those
    // with all four vertices among its corners, bounded by its twelve facet
    // triangles on one diagonal per facet and by nothing else, none of
    // their edges and facets inside the hexahedron lying on a line or
    // surface.
    std::optional<Candidate> held_hexahedron(const Corners& corners) const {
        Candidate candidate{.corners = corners, .quality = 0., .tetrahedra = {}, .across = {},
                            .triangles = {}};
        auto is_corner = [&](index_t vertex) {
            return std::find(corners.begin(), corners.end(), vertex) != corners.end();
        };
        for (const auto corner : corners) {
            for (const auto& [p, local] : solid_.polyhedra_around_vertex(corner)) {
                if (!is_tetrahedron(p)) continue;
                const auto vertices = solid_.polyhedron_vertices(p);
                if (std::all_of(vertices.begin(), vertices.end(), is_corner))
                    candidate.tetrahedra.push_back(p);
            }
        }
        auto& tetrahedra = candidate.tetrahedra;
        std::sort(tetrahedra.begin(), tetrahedra.end());
        tetrahedra.erase(std::unique(tetrahedra.begin(), tetrahedra.end()), tetrahedra.end());
        if (tetrahedra.size() < 5) return std::nullopt;
        std::array<int, 6> patterns{-1, -1, -1, -1, -1, -1};
        std::array<bool, 12> seen{};
        for (const auto p : tetrahedra) {
            for (local_index_t f = 0; f < 4; ++f) {
                const auto adjacent = solid_.polyhedron_adjacent({p, f});
                const auto facet = solid_.polyhedron_facet_vertices({p, f});
                const std::array<index_t, 3> triangle{facet[0], facet[1], facet[2]};
                const bool inside =
                    adjacent &&
                    std::binary_search(tetrahedra.begin(), tetrahedra.end(), *adjacent);
                // A surface inside would go; one running through the block
                // on a facet would need a quadrangle with the cells on its
                // other side. On the border, the selection asks for one.
                if (adjacent && features_.triangle(triangle)) return std::nullopt;
                if (inside) continue;
                const auto slot = facet_triangle(corners, triangle, patterns);
                if (!slot || seen[*slot]) return std::nullopt;
                seen[*slot] = true;
                candidate.across[*slot] = adjacent.value_or(NO_ID);
                candidate.triangles[*slot] = sorted(triangle);
            }
        }
        if (std::find(seen.begin(), seen.end(), false) != seen.end()) return std::nullopt;
        if (has_inner_feature_edge(candidate) || takes_pyramid_room(candidate))
            return std::nullopt;
        std::array<Point<3>, 8> points;
        for (int k = 0; k < 8; ++k) points[k] = solid_.point(corners[k]);
        const auto quality =
            smallest_corner_jacobian(absl::MakeConstSpan(points), HEXAHEDRON_CORNER_TETRAHEDRA);
        const bool on_boundary = std::any_of(corners.begin(), corners.end(),
                                             [&](index_t corner) {
                                                 return features_.vertex_on_boundary(corner);
                                             });
        if (!quality || *quality < (on_boundary ? features_.min_quality_on_boundary
                                                : min_quality_))
            return std::nullopt;
        candidate.quality = *quality;
        return candidate;
    }

    // The slot (2 f + t) of the hexahedron facet triangle that `triangle`
    // is, with the same orientation, on the facet's diagonal recorded in
    // `patterns` (set on the facet's first triangle).
    static std::optional<std::size_t> facet_triangle(const Corners& corners,
                                                     const std::array<index_t, 3>& triangle,
                                                     std::array<int, 6>& patterns) {
        for (local_index_t f = 0; f < 6; ++f) {
            const auto facet = hex_facet_corners(corners, f);
            for (int pattern = 0; pattern < 2; ++pattern) {
                for (int t = 0; t < 2; ++t) {
                    const auto& local = FACET_PATTERN_TRIANGLES[pattern][t];
                    const std::array<index_t, 3> expected{facet[local[0]], facet[local[1]],
                                                          facet[local[2]]};
                    if (!same_oriented_triangle(expected, triangle)) continue;
                    if (patterns[f] != -1 && patterns[f] != pattern) return std::nullopt;
                    patterns[f] = pattern;
                    return 2 * f + t;
                }
            }
        }
        return std::nullopt;
    }

    // Whether a corner touches a facet of a hexahedron built before that
    // the candidate does not share: the pyramids on that facet and on the
    // candidate's would need the same tetrahedra, and the one that finds no
    // room costs its hexahedron, as often one built before.
    bool takes_pyramid_room(const Candidate& candidate) const {
        absl::InlinedVector<index_t, 8> shared;
        for (local_index_t f = 0; f < 6; ++f) {
            const auto* hex_facet = hex_facet_of(candidate.triangles[2 * f]);
            if (!hex_facet || *hex_facet != sorted_facet(candidate.corners, f)) continue;
            for (const auto corner : *hex_facet) shared.push_back(corner);
        }
        return std::any_of(candidate.corners.begin(), candidate.corners.end(),
                           [&](index_t corner) {
                               return hex_border_vertices_.contains(corner) &&
                                      std::find(shared.begin(), shared.end(), corner) ==
                                          shared.end();
                           });
    }

    // An edge of the tetrahedra that is no edge of the hexahedron (a facet
    // or inner diagonal) on a line: the hexahedron would remove it.
    bool has_inner_feature_edge(const Candidate& candidate) const {
        const auto& corners = candidate.corners;
        const auto is_hex_edge = [&](index_t a, index_t b) {
            for (const auto& edge : HEXAHEDRON_DESCRIPTOR.edge_vertices) {
                const auto p = corners[edge[0]];
                const auto q = corners[edge[1]];
                if ((p == a && q == b) || (p == b && q == a)) return true;
            }
            return false;
        };
        for (const auto p : candidate.tetrahedra) {
            for (const auto& [a, b] : solid_.polyhedron_edges_vertices(p)) {
                if (!is_hex_edge(a, b) && features_.edge(a, b)) return true;
            }
        }
        return false;
    }

    const SolidMesh<3>& solid_;
    double min_quality_;
    const BlockFeatures& features_;
    std::vector<Neighbours> neighbours_;
    absl::flat_hash_map<SortedTriangle, SortedQuad> hex_facets_;
    // The corners of the facets of the hexahedra built before that meet no
    // other hexahedron.
    absl::flat_hash_set<index_t> hex_border_vertices_;
};

// Picks the candidates best first, none sharing a tetrahedron, each facet
// against tetrahedra, against the same facet of a hexahedron, or on a
// surface that can take a quadrangle there.
class CandidateSelection {
public:
    CandidateSelection(const SolidMesh<3>& solid, const TetrahedraHexSearch& search,
                       const BlockFeatures& features)
        : solid_(solid),
          search_(search),
          features_(features),
          owner_(solid.nb_polyhedra(), NO_ID) {}

    std::vector<const Candidate*> select(const std::vector<Candidate>& candidates) {
        for (const auto& candidate : candidates) {
            if (!is_free(candidate)) continue;
            auto quads = surface_quads(candidate);
            if (!quads) continue;
            const auto index = static_cast<index_t>(chosen_.size());
            for (const auto p : candidate.tetrahedra) owner_[p] = index;
            chosen_.push_back(&candidate);
            for (auto& quad : *quads) surface_quads_.push_back(std::move(quad));
        }
        return chosen_;
    }

    // Of the candidates chosen, in their order.
    const std::vector<SurfaceQuad>& surface_quads() const { return surface_quads_; }

private:
    bool is_free(const Candidate& candidate) const {
        return std::all_of(candidate.tetrahedra.begin(), candidate.tetrahedra.end(),
                           [&](index_t p) { return owner_[p] == NO_ID; });
    }

    // The surface quadrangles the candidate's facets need, when the mesh
    // stays conforming with them; none otherwise.
    std::optional<std::vector<SurfaceQuad>> surface_quads(const Candidate& candidate) const {
        std::vector<SurfaceQuad> quads;
        for (local_index_t f = 0; f < 6; ++f) {
            const auto facet = sorted_facet(candidate.corners, f);
            const auto& first = candidate.triangles[2 * f];
            const auto& second = candidate.triangles[2 * f + 1];
            const auto* hex_facet = search_.hex_facet_of(first);
            if (hex_facet && *hex_facet == facet) continue;
            if (candidate.across[2 * f] == NO_ID && candidate.across[2 * f + 1] == NO_ID) {
                auto quad = features_.surface_quad(first, second);
                if (!quad) return std::nullopt;
                quads.push_back(std::move(*quad));
                continue;
            }
            for (int t = 0; t < 2; ++t) {
                const auto across = candidate.across[2 * f + t];
                if (across == NO_ID ||
                    solid_.polyhedron_type(across) != CellType::tetrahedron)
                    return std::nullopt;
                const auto owner = owner_[across];
                if (owner != NO_ID && !has_facet(*chosen_[owner], facet)) return std::nullopt;
            }
        }
        return quads;
    }

    static bool has_facet(const Candidate& candidate, const SortedQuad& facet) {
        for (local_index_t f = 0; f < 6; ++f) {
            if (sorted_facet(candidate.corners, f) == facet) return true;
        }
        return false;
    }

    const SolidMesh<3>& solid_;
    const TetrahedraHexSearch& search_;
    const BlockFeatures& features_;
    std::vector<index_t> owner_;
    std::vector<const Candidate*> chosen_;
    std::vector<SurfaceQuad> surface_quads_;
};

// Returns the number of hexahedra built; their facets' surface quadrangles
// are added to `quads`.
index_t combine_in_solid(HybridSolid<3>& solid, double min_scaled_jacobian,
                         const BlockFeatures& features, std::vector<SurfaceQuad>& quads) {
    const TetrahedraHexSearch search{solid, min_scaled_jacobian, features};
    const auto candidates = search.candidates();
    CandidateSelection selection{solid, search, features};
    const auto chosen = selection.select(candidates);
    if (chosen.empty()) return 0;
    quads.insert(quads.end(), selection.surface_quads().begin(),
                 selection.surface_quads().end());
    std::vector<bool> to_delete(solid.nb_polyhedra(), false);
    std::vector<Corners> corners;
    corners.reserve(chosen.size());
    for (const auto* candidate : chosen) {
        for (const auto p : candidate->tetrahedra) to_delete[p] = true;
        corners.push_back(candidate->corners);
    }
    return create_hexes_over_tetrahedra(solid, std::move(to_delete), corners);
}

}  // namespace

index_t combine_tetrahedra_into_hexes(HybridSolid<3>& solid, double min_scaled_jacobian) {
    const BlockFeatures none{
        .edge = [](index_t, index_t) { return false; },
        .triangle = [](const std::array<index_t, 3>&) { return false; },
        .surface_quad = [](const SortedTriangle&, const SortedTriangle&)
            -> std::optional<SurfaceQuad> { return std::nullopt; },
        .vertex_on_boundary = [](index_t) { return false; },
        .min_quality_on_boundary = min_scaled_jacobian};
    std::vector<SurfaceQuad> quads;
    return combine_in_solid(solid, min_scaled_jacobian, none, quads);
}

index_t combine_tetrahedra_into_hexes(const BRep& model, BRepBuilder& builder,
                                      double min_scaled_jacobian,
                                      double min_scaled_jacobian_on_boundary) {
    ProgressLogger progress{1, "blocks", model.nb_blocks()};
    index_t nb_built = 0;
    std::vector<SurfaceQuad> quads;
    for (const auto& block : model.blocks()) {
        auto& solid = dynamic_cast<HybridSolid<3>&>(
            builder.modifiable_block(block.id()).modifiable_mesh());
        const detail::BlockFlips flips{model, block};
        const auto bound = model.vertex_identifier().component_unique_vertices(block.component_id());
        const BlockFeatures features{
            .edge =
                [&model, &bound](index_t a, index_t b) {
                    return bound[a] != NO_ID && bound[b] != NO_ID &&
                           detail::is_line_edge(model, {bound[a], bound[b]});
                },
            .triangle = [&flips](const std::array<index_t, 3>& triangle) {
                return flips.is_facet_on_surface(triangle);
            },
            .surface_quad = [&model, &block](const SortedTriangle& first,
                                             const SortedTriangle& second) {
                return border_surface_quad(model, block, first, second);
            },
            .vertex_on_boundary =
                [&model, &bound](index_t vertex) {
                    return bound[vertex] != NO_ID &&
                           (model.has_component_mesh_vertices(bound[vertex],
                                                              ComponentType::surface()) ||
                            model.has_component_mesh_vertices(bound[vertex],
                                                              ComponentType::line()));
                },
            .min_quality_on_boundary = min_scaled_jacobian_on_boundary};
        nb_built += combine_in_solid(solid, min_scaled_jacobian, features, quads);
        progress.increment();
    }
    build_border_surface_quads(model, builder, quads);
    return nb_built;
}

}  // namespace ostra::internal
