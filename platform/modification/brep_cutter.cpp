#include "platform/modification/brep_cutter.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <limits>

#include "platform/modification/tetrahedral_crossings.h"

namespace ostra {
namespace {

using EdgeKey = std::array<index_t, 2>;
using FacetKey = std::array<index_t, 3>;

template <std::size_t N>
std::array<index_t, N> sorted(std::array<index_t, N> key) {
    std::sort(key.begin(), key.end());
    return key;
}

// Flips near the obstacles, each with its plan; an edge or facet is
// considered once.
class Candidates {
public:
    // With a segment, edge removals that make it an edge are added too. With
    // `kept`, flips that would remove a kept facet are left out.
    Candidates(const detail::BlockFlips& flips, std::optional<EdgeKey> segment,
               const BRepCutter::KeptFacet* kept = nullptr)
        : flips_(flips), segment_(segment), kept_(kept) {}

    void add_flip23(const PolyhedronFacet& facet) {
        const auto vertices = flips_.mesh().polyhedron_facet_vertices(facet);
        if (!facets_.insert(sorted(FacetKey{vertices[0], vertices[1], vertices[2]}))
                 .second)
            return;
        add(flips_.plan_flip23(facet));
    }

    // Every flip of the edge's star: its removal, and the 2-3 flips of the
    // facets around it, each taking one tetrahedron off its ring. The fan is
    // found once for all of them.
    // A star seen before has nothing more to give: the mesh stays as it is
    // while candidates are gathered, and so does the fan.
    void add_edge_star(const EdgeKey& edge) {
        if (!edges_.insert(sorted(edge)).second) return;
        const auto fan = flips_.edge_fan(edge[0], edge[1]);
        if (!fan) return;
        add(flips_.plan_edge_removal(*fan));
        if (segment_) add(flips_.plan_edge_removal(*fan, segment_));
        if (!fan->closed) return;
        for (const auto t : fan->tetrahedra) {
            for (local_index_t f = 0; f < 4; ++f) {
                const auto apex = flips_.mesh().polyhedron_vertex({t, f});
                if (apex != edge[0] && apex != edge[1]) add_flip23({t, f});
            }
        }
    }

    // The flip of the facet and the stars of the edges of both tetrahedra
    // that share it.
    void add_facet_neighbourhood(const PolyhedronFacet& facet) {
        add_flip23(facet);
        add_tetrahedron_edge_stars(facet.polyhedron);
        if (const auto other = flips_.mesh().polyhedron_adjacent(facet)) {
            add_tetrahedron_edge_stars(*other);
        }
    }

    const std::vector<detail::TetrahedraReplacement>& plans() const { return plans_; }

private:
    void add_tetrahedron_edge_stars(index_t tetrahedron) {
        for (const auto& edge : flips_.mesh().polyhedron_edges_vertices(tetrahedron)) {
            add_edge_star(edge);
        }
    }

    void add(std::optional<detail::TetrahedraReplacement> plan) {
        if (plan && !removes_kept_facet(*plan)) plans_.push_back(std::move(*plan));
    }

    bool removes_kept_facet(const detail::TetrahedraReplacement& plan) const;

    const detail::BlockFlips& flips_;
    std::optional<EdgeKey> segment_;
    const BRepCutter::KeptFacet* kept_;
    absl::flat_hash_set<EdgeKey> edges_;
    absl::flat_hash_set<FacetKey> facets_;
    std::vector<detail::TetrahedraReplacement> plans_;
};

// The tetrahedron's facet opposite its vertex `missing`, sorted.
FacetKey facet_without(const detail::TetrahedronVertices& tetrahedron,
                       std::size_t missing) {
    return sorted(FacetKey{tetrahedron[(missing + 1) % 4], tetrahedron[(missing + 2) % 4],
                           tetrahedron[(missing + 3) % 4]});
}

// The facets (N = 3) or edges (N = 2) of the tetrahedra, each once, in
// increasing order. Every plan of every step of a search asks for them: one
// sort beats looking each key up among those gathered.
template <std::size_t N>
std::vector<std::array<index_t, N>> simplices(
    absl::Span<const detail::TetrahedronVertices> tetrahedra) {
    std::vector<std::array<index_t, N>> result;
    result.reserve(tetrahedra.size() * (N == 2 ? 6 : 4));
    for (const auto& t : tetrahedra) {
        if constexpr (N == 2) {
            for (std::size_t i = 0; i < 4; ++i) {
                for (std::size_t j = i + 1; j < 4; ++j)
                    result.push_back(sorted(EdgeKey{t[i], t[j]}));
            }
        } else {
            for (std::size_t missing = 0; missing < 4; ++missing) {
                result.push_back(facet_without(t, missing));
            }
        }
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<detail::TetrahedronVertices> old_tetrahedra(
    const SolidMesh<3>& mesh, const detail::TetrahedraReplacement& plan) {
    std::vector<detail::TetrahedronVertices> tetrahedra;
    for (const auto t : plan.old_tetrahedra) {
        const auto vertices = mesh.polyhedron_vertices(t);
        tetrahedra.push_back({vertices[0], vertices[1], vertices[2], vertices[3]});
    }
    return tetrahedra;
}

bool Candidates::removes_kept_facet(const detail::TetrahedraReplacement& plan) const {
    if (!kept_) return false;
    // Most facets are not kept: asking first spares gathering the new
    // tetrahedra's facets for most plans.
    std::optional<std::vector<FacetKey>> after;
    for (const auto& tetrahedron : old_tetrahedra(flips_.mesh(), plan)) {
        for (std::size_t missing = 0; missing < 4; ++missing) {
            const auto facet = facet_without(tetrahedron, missing);
            if (!(*kept_)(facet)) continue;
            if (!after) after = simplices<3>(plan.new_tetrahedra);
            if (!std::binary_search(after->begin(), after->end(), facet)) return true;
        }
    }
    return false;
}

// How many more facets (N = 3) or edges (N = 2) of the new tetrahedra than
// of the old ones are obstacles; the shared boundary ones cancel out, so
// they are not tested.
template <std::size_t N, typename IsObstacle>
int obstacle_change(const SolidMesh<3>& mesh, const detail::TetrahedraReplacement& plan,
                    const IsObstacle& is_obstacle) {
    const auto after = simplices<N>(plan.new_tetrahedra);
    const auto before = simplices<N>(old_tetrahedra(mesh, plan));
    int change = 0;
    auto a = after.begin();
    auto b = before.begin();
    while (a != after.end() || b != before.end()) {
        if (b == before.end() || (a != after.end() && *a < *b)) {
            change += is_obstacle(*a++) ? 1 : 0;
        } else if (a == after.end() || *b < *a) {
            change -= is_obstacle(*b++) ? 1 : 0;
        } else {
            ++a;
            ++b;
        }
    }
    return change;
}

using TetrahedronKey = detail::TetrahedronVertices;

TetrahedronKey tetrahedron_key(detail::TetrahedronVertices vertices) {
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

// Picks the flips of a recovery: each time the plan that removes the most
// obstacles; when none removes any, the best one that does not bring back
// tetrahedra a recent flip removed, within a budget of such moves (they let
// the search leave a configuration where every flip adds an obstacle).
class FlipSearch {
public:
    explicit FlipSearch(index_t budget) : budget_(budget) {}

    template <std::size_t N, typename IsObstacle>
    std::optional<detail::TetrahedraReplacement> next(const SolidMesh<3>& mesh,
                                                      const Candidates& candidates,
                                                      const IsObstacle& is_obstacle) {
        const detail::TetrahedraReplacement* best = nullptr;
        int best_change = std::numeric_limits<int>::max();
        for (const auto& plan : candidates.plans()) {
            const auto change = obstacle_change<N>(mesh, plan, is_obstacle);
            if (change < best_change && (change < 0 || !brings_back(plan))) {
                best_change = change;
                best = &plan;
            }
        }
        if (!best || (best_change >= 0 && budget_ == 0)) return std::nullopt;
        if (best_change >= 0) --budget_;
        for (const auto t : best->old_tetrahedra) {
            const auto vertices = mesh.polyhedron_vertices(t);
            removed_.push_back(
                tetrahedron_key({vertices[0], vertices[1], vertices[2], vertices[3]}));
        }
        return *best;
    }

private:
    bool brings_back(const detail::TetrahedraReplacement& plan) const {
        return std::all_of(plan.new_tetrahedra.begin(), plan.new_tetrahedra.end(),
                           [this](const detail::TetrahedronVertices& vertices) {
                               return std::find(removed_.begin(), removed_.end(),
                                                tetrahedron_key(vertices)) !=
                                      removed_.end();
                           });
    }

    index_t budget_;
    std::vector<TetrahedronKey> removed_;
};

}  // namespace

BRepCutter::BRepCutter(BRep& model, BRepBuilder& builder)
    : BRepGeometricModifier(model, builder) {}

SolidSwapPathInfo BRepCutter::swap_along_path(const Block3D& block, index_t p,
                                              index_t q) {
    return swap_along_path(block, p, q, KeptFacet{});
}

SolidSwapPathInfo BRepCutter::swap_along_path(const Block3D& block, index_t p, index_t q,
                                              const KeptFacet& kept) {
    const auto& mesh = block.mesh();
    const auto is_obstacle = [&mesh, p, q](const FacetKey& facet) {
        if (std::find(facet.begin(), facet.end(), p) != facet.end() ||
            std::find(facet.begin(), facet.end(), q) != facet.end()) {
            return false;
        }
        const OwnerTriangle<3> triangle{mesh.point(facet[0]), mesh.point(facet[1]),
                                        mesh.point(facet[2])};
        return detail::segment_triangle_crossing(mesh.point(p), mesh.point(q),
                                                 triangle) !=
               detail::TriangleCrossing::none;
    };
    FlipSearch search{MAX_DETOUR_FLIPS};
    for (index_t flip = 0; flip <= MAX_FLIPS; ++flip) {
        const detail::BlockFlips flips{model(), block};
        if (const auto edge = flips.facet_edge(p, q)) return {true, {*edge}};
        if (flip == MAX_FLIPS) break;
        const auto crossings = detail::segment_crossings(flips, p, q);
        if (!crossings || crossings->empty()) break;
        Candidates candidates{flips, EdgeKey{p, q}, kept ? &kept : nullptr};
        for (const auto& crossing : *crossings) {
            if (crossing.facet) {
                candidates.add_facet_neighbourhood(*crossing.facet);
            } else {
                candidates.add_edge_star(crossing.edge);
            }
        }
        const auto plan = search.next<3>(mesh, candidates, is_obstacle);
        if (!plan) break;
        replace_tetrahedra(block.id(), *plan);
    }
    return {};
}

SolidSwapPatchInfo BRepCutter::swap_along_patch(const Block3D& block, index_t v0,
                                                index_t v1, index_t v2,
                                                const OwnerTriangle<3>& triangle) {
    const auto& mesh = block.mesh();
    const std::array<index_t, 3> corners{v0, v1, v2};
    const auto is_obstacle = [&](const EdgeKey& edge) {
        if (std::find(corners.begin(), corners.end(), edge[0]) != corners.end() ||
            std::find(corners.begin(), corners.end(), edge[1]) != corners.end()) {
            return false;
        }
        return detail::segment_triangle_crossing(mesh.point(edge[0]), mesh.point(edge[1]),
                                                 triangle) !=
               detail::TriangleCrossing::none;
    };
    FlipSearch search{MAX_DETOUR_FLIPS};
    for (index_t flip = 0; flip <= MAX_FLIPS; ++flip) {
        const detail::BlockFlips flips{model(), block};
        if (const auto facet = flips.facet(corners)) return {true, {*facet}};
        if (flip == MAX_FLIPS) break;
        const auto edges = detail::triangle_crossing_edges(flips, corners, triangle);
        if (!edges || edges->empty()) break;
        Candidates candidates{flips, std::nullopt};
        for (const auto& edge : *edges) candidates.add_edge_star(edge);
        const auto plan = search.next<2>(mesh, candidates, is_obstacle);
        if (!plan) break;
        replace_tetrahedra(block.id(), *plan);
    }
    return {};
}

}  // namespace ostra
