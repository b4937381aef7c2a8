#include "brep/transitions/pyramid_layer.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "brep/transitions/diagonal_shell.h"
#include "brep/transitions/facet_cavity.h"
#include "brep/transitions/moved_apex.h"
#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/oriented_triangle.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {
namespace {

using Triangle = OrientedTriangle;

// What replaces a hexahedron facet when its hexahedron is split.
enum class FacetTransition : std::uint32_t {
    pyramid = 0,
    // Two tetrahedra on the facet's diagonal f0-f2.
    diagonal_02 = 1,
    // Two tetrahedra on its diagonal f1-f3.
    diagonal_13 = 2
};

class PyramidLayer {
public:
    PyramidLayer(HybridSolid<3>& solid, HybridSolidBuilder<3>& builder,
                 const PyramidLayerOptions& options, const KeptFeatures& kept)
        : solid_(solid), builder_(builder), options_(options), kept_(kept) {}

    void apply() {
        collect_tetrahedron_border_triangles();
        find_hexahedron_transitions();
        to_delete_.assign(solid_.nb_polyhedra(), false);
        if (options_.retile_tetrahedra) keep_retilable_hexahedra();
        split_hexahedra();
        to_delete_.resize(solid_.nb_polyhedra(), false);
        builder_.delete_polyhedra(to_delete_);
        builder_.compute_polyhedron_adjacencies();
    }

private:
    bool is_of_type(index_t polyhedron, CellType type) const {
        return solid_.polyhedron_type(polyhedron) == type;
    }

    void collect_tetrahedron_border_triangles() {
        for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
            if (!is_of_type(polyhedron, CellType::tetrahedron)) continue;
            for (local_index_t facet = 0; facet < 4; ++facet) {
                if (!solid_.is_polyhedron_facet_on_border({polyhedron, facet})) continue;
                const auto vertices =
                    solid_.polyhedron_facet_vertices({polyhedron, facet});
                border_triangles_.insert(smallest_first(vertices));
            }
        }
    }

    // A neighbouring tetrahedron lists the facet's triangles reversed.
    bool faces_tetrahedron(const Triangle& reversed) const {
        return border_triangles_.contains(smallest_first(reversed));
    }

    void find_hexahedron_transitions() {
        for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron) {
            if (!is_of_type(polyhedron, CellType::hexahedron)) continue;
            for (local_index_t facet = 0; facet < 6; ++facet) {
                if (!solid_.is_polyhedron_facet_on_border({polyhedron, facet})) continue;
                const auto f = solid_.polyhedron_facet_vertices({polyhedron, facet});
                // The second triangles of each diagonal are asked last: a
                // facet that meets a tetrahedron on one triangle only (the
                // other meets a hexahedron folded onto it) must be split too,
                // or its tetrahedron would face a pyramid's base.
                FacetTransition transition;
                if (faces_tetrahedron({f[0], f[2], f[1]})) {
                    transition = FacetTransition::diagonal_02;
                } else if (faces_tetrahedron({f[1], f[3], f[2]})) {
                    transition = FacetTransition::diagonal_13;
                } else if (faces_tetrahedron({f[0], f[3], f[2]})) {
                    transition = FacetTransition::diagonal_02;
                } else if (faces_tetrahedron({f[0], f[3], f[1]})) {
                    transition = FacetTransition::diagonal_13;
                } else {
                    continue;
                }
                auto& transitions = transitions_[polyhedron];
                transitions[facet] = transition;
            }
        }
    }

    // The new elements.
    std::vector<index_t> split_hexahedron(
        index_t hexahedron, const std::array<FacetTransition, 6>& transitions) {
        const auto barycenter =
            builder_.create_point(solid_.polyhedron_barycenter(hexahedron));
        const auto facets = solid_.polyhedron_facets_vertices(hexahedron);
        std::vector<index_t> created;
        for (local_index_t facet = 0; facet < 6; ++facet) {
            const auto& f = facets[facet];
            switch (transitions[facet]) {
                case FacetTransition::pyramid:
                    created.push_back(
                        builder_.create_pyramid({f[0], f[1], f[2], f[3], barycenter}));
                    break;
                case FacetTransition::diagonal_02:
                    created.push_back(
                        builder_.create_tetrahedron({f[0], f[1], f[2], barycenter}));
                    created.push_back(
                        builder_.create_tetrahedron({f[0], f[2], f[3], barycenter}));
                    break;
                case FacetTransition::diagonal_13:
                    created.push_back(
                        builder_.create_tetrahedron({f[0], f[1], f[3], barycenter}));
                    created.push_back(
                        builder_.create_tetrahedron({f[1], f[2], f[3], barycenter}));
                    break;
            }
        }
        return created;
    }

    void split_hexahedra() {
        for (const auto& [hexahedron, transitions] : transitions_) {
            to_delete_[hexahedron] = true;
            split_hexahedron(hexahedron, transitions);
        }
    }

    // Split with the adjacencies around it, so that the hexahedra retiled
    // after walk its tetrahedra.
    void split_now(index_t hexahedron) {
        const auto entry = transitions_.find(hexahedron);
        const auto created = split_hexahedron(hexahedron, entry->second);
        transitions_.erase(entry);
        to_delete_[hexahedron] = true;
        builder_.deactivate_polyhedron(hexahedron);
        to_delete_.resize(solid_.nb_polyhedra(), false);
        builder_.compute_polyhedron_adjacencies(created);
    }

    // The tetrahedron of the mesh as it stands that holds the triangle.
    std::optional<index_t> tetrahedron_with(const Triangle& triangle) const {
        for (const auto& facet : solid_.polyhedra_from_facet_vertices(
                 {triangle[0], triangle[1], triangle[2]})) {
            if (is_of_type(facet.polyhedron, CellType::tetrahedron) &&
                same_oriented_triangle(solid_.polyhedron_facet_vertices(facet),
                                       triangle)) {
                return facet.polyhedron;
            }
        }
        return std::nullopt;
    }

    // The facet seen from the tetrahedra across it, rotated so that they
    // meet along its first diagonal; none when one of its triangles is not
    // a tetrahedron's.
    std::optional<CoveredFacet> covered_facet(const PolyhedronFacetVertices& f,
                                              FacetTransition transition) const {
        const auto v = transition == FacetTransition::diagonal_02
                           ? std::array<index_t, 4>{f[0], f[1], f[2], f[3]}
                           : std::array<index_t, 4>{f[1], f[2], f[3], f[0]};
        const auto first = tetrahedron_with({v[0], v[2], v[1]});
        const auto last = tetrahedron_with({v[0], v[3], v[2]});
        if (!first || !last) return std::nullopt;
        return CoveredFacet{v, *first, *last};
    }

    // At the quality bar, then at the flatter one if any; an apex on a
    // hexahedron's vertex comes last, as it could give the pyramid a side on
    // that hexahedron's facet, which then could not be closed.
    std::optional<ShellRetiling> retile(const CoveredFacet& facet) const {
        std::vector<double> qualities{options_.min_pyramid_quality};
        if (options_.flat_pyramid_quality > 0 &&
            options_.flat_pyramid_quality < options_.min_pyramid_quality) {
            qualities.push_back(options_.flat_pyramid_quality);
        }
        if (!options_.retile_cavities) {
            for (const auto quality : qualities) {
                if (auto retiling =
                        retile_diagonal_shell(solid_, facet, quality, ShellApexes::any))
                    return retiling;
            }
            return std::nullopt;
        }
        for (const auto quality : qualities) {
            auto retiling = retile_diagonal_shell(solid_, facet, quality,
                                                  ShellApexes::away_from_hexahedra);
            if (!retiling) retiling = retile_facet_cavity(solid_, facet, quality, kept_);
            if (!retiling && options_.move_ring_apexes)
                retiling = retile_with_moved_apex(solid_, facet, quality, kept_);
            if (retiling) return retiling;
        }
        if (!apex_on_hexahedra_) return std::nullopt;
        for (const auto quality : qualities) {
            if (auto retiling = retile_diagonal_shell(solid_, facet, quality,
                                                      ShellApexes::on_hexahedra))
                return retiling;
        }
        return std::nullopt;
    }

    // The retilings that close every transition of `hexahedron`, from
    // tetrahedra no other retiling uses; none when one of them fails.
    std::optional<std::vector<ShellRetiling>> retile_transitions(
        index_t hexahedron, const std::array<FacetTransition, 6>& transitions) const {
        std::vector<ShellRetiling> retilings;
        absl::flat_hash_set<index_t> used;
        const auto facets = solid_.polyhedron_facets_vertices(hexahedron);
        for (local_index_t facet = 0; facet < 6; ++facet) {
            if (transitions[facet] == FacetTransition::pyramid) continue;
            const auto covered = covered_facet(facets[facet], transitions[facet]);
            if (!covered) return std::nullopt;
            auto retiling = retile(*covered);
            if (!retiling) return std::nullopt;
            for (const auto tetrahedron : retiling->removed_tetrahedra) {
                if (!used.insert(tetrahedron).second) return std::nullopt;
            }
            retilings.push_back(std::move(*retiling));
        }
        if (moves_a_shared_vertex(retilings)) return std::nullopt;
        return retilings;
    }

    bool holds(const ShellRetiling& retiling, index_t vertex) const {
        const auto has = [vertex](const auto& vertices) {
            return std::ranges::find(vertices, vertex) != vertices.end();
        };
        return has(retiling.pyramid) || std::ranges::any_of(retiling.tetrahedra, has) ||
               std::ranges::any_of(retiling.removed_tetrahedra, [&](index_t t) {
                   return has(solid_.polyhedron_vertices(t));
               });
    }

    // Whether a retiling moves a vertex that another one of the same
    // hexahedron holds: each was rated with the vertex where it stands, so
    // the other's cells could fold once it moves.
    bool moves_a_shared_vertex(const std::vector<ShellRetiling>& retilings) const {
        for (std::size_t i = 0; i < retilings.size(); ++i) {
            const auto& moving = retilings[i];
            if (!moving.new_apex || moving.pyramid[4] == NEW_APEX) continue;
            for (std::size_t j = 0; j < retilings.size(); ++j) {
                if (j != i && holds(retilings[j], moving.pyramid[4])) return true;
            }
        }
        return false;
    }

    // Largest first, ties in the order given.
    std::vector<index_t> by_volume(const std::vector<index_t>& hexahedra) const {
        std::vector<std::pair<double, index_t>> volumes;
        volumes.reserve(hexahedra.size());
        for (const auto hexahedron : hexahedra)
            volumes.emplace_back(solid_.polyhedron_volume(hexahedron), hexahedron);
        std::stable_sort(volumes.begin(), volumes.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<index_t> sorted;
        sorted.reserve(hexahedra.size());
        for (const auto& entry : volumes) sorted.push_back(entry.second);
        return sorted;
    }

    // The hexahedra to retile around, in the order they claim tetrahedra.
    std::vector<index_t> retiling_order() const {
        std::vector<index_t> order;
        order.reserve(transitions_.size());
        for (const auto& entry : transitions_) order.push_back(entry.first);
        return options_.largest_first ? by_volume(order) : order;
    }

    // Retiles the tetrahedra around the hexahedron so that it stays whole;
    // false (and nothing changed) when that cannot be done.
    bool keep_whole(index_t hexahedron) {
        const auto retilings =
            retile_transitions(hexahedron, transitions_.at(hexahedron));
        if (!retilings) return false;
        for (const auto& retiling : *retilings)
            apply_retiling(solid_, builder_, retiling, to_delete_);
        transitions_.erase(hexahedron);
        return true;
    }

    bool share_a_vertex(index_t a, index_t b) const {
        const auto vertices = solid_.polyhedron_vertices(b);
        return std::ranges::any_of(solid_.polyhedron_vertices(a), [&](index_t v) {
            return std::ranges::find(vertices, v) != vertices.end();
        });
    }

    // Each hexahedron is retiled on the tetrahedra the retilings before it
    // left.
    void keep_retilable_hexahedra() {
        std::vector<index_t> failed;
        for (const auto hexahedron : retiling_order()) {
            if (!keep_whole(hexahedron)) failed.push_back(hexahedron);
        }
        if (!options_.split_to_make_room) return;
        apex_on_hexahedra_ = true;
        // Largest first: a large hexahedron that failed even with the first
        // pick of the tetrahedra is the likeliest to fail on its own, and the
        // room its split makes serves the most neighbours.
        for (const auto hexahedron : by_volume(failed)) {
            // Kept meanwhile, or now that an apex may sit on a hexahedron.
            if (!transitions_.contains(hexahedron) || keep_whole(hexahedron)) continue;
            std::vector<index_t> neighbours;
            for (const auto& entry : transitions_) {
                if (entry.first != hexahedron && share_a_vertex(entry.first, hexahedron))
                    neighbours.push_back(entry.first);
            }
            split_now(hexahedron);
            for (const auto neighbour : by_volume(neighbours)) keep_whole(neighbour);
        }
    }

    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    const PyramidLayerOptions& options_;
    const KeptFeatures& kept_;
    absl::flat_hash_set<Triangle> border_triangles_;
    std::vector<bool> to_delete_;
    // Whether a pyramid's apex may be a hexahedron's vertex. When the failed
    // hexahedra make room, not before every hexahedron has had a try without:
    // such a pyramid can take a side on another hexahedron's facet, which
    // then cannot stay whole.
    bool apex_on_hexahedra_{!options_.split_to_make_room};
    // Ordered by hexahedron index so that the new vertices and elements are
    // numbered the same way on every run. Facets without an entry default to
    // a pyramid.
    std::map<index_t, std::array<FacetTransition, 6>> transitions_;
};

}  // namespace

void build_pyramid_layer(HybridSolid<3>& solid) {
    build_pyramid_layer(solid, PyramidLayerOptions{});
}

void build_pyramid_layer(HybridSolid<3>& solid, const PyramidLayerOptions& options) {
    auto builder = HybridSolidBuilder<3>::create(solid);
    PyramidLayer{solid, *builder, options, KeptFeatures{}}.apply();
}

void build_pyramid_layer(const BRep& model, BRepBuilder& builder) {
    build_pyramid_layer(model, builder, PyramidLayerOptions{});
}

void build_pyramid_layer(const BRep& model, BRepBuilder& builder,
                         const PyramidLayerOptions& options) {
    ProgressLogger progress{1, "blocks", model.nb_blocks()};
    retile_block_solids(model, builder,
                        [&](const Block3D& block, HybridSolid<3>& solid,
                            HybridSolidBuilder<3>& solid_builder) {
                            const detail::BlockFlips flips{model, block};
                            const auto kept = block_features(model, block, flips);
                            PyramidLayer{solid, solid_builder, options, kept}.apply();
                            progress.increment();
                        });
}

}  // namespace ostra::internal
