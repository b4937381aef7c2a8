#include "brep/transitions/orthogonality_flips.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "brep/transitions/facet_orthogonality.h"
#include "brep/transitions/tetrahedra_replacement.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra::internal {
namespace {

constexpr std::size_t MAX_RING_SIZE = 7;
constexpr int NB_PASSES = 2;

using FacetKey = std::array<index_t, 3>;

FacetKey sorted_key(index_t a, index_t b, index_t c) {
    FacetKey key{a, b, c};
    std::sort(key.begin(), key.end());
    return key;
}

// A replacement's rating: its most leaning facet and its worst tetrahedron.
struct Rating {
    double non_orthogonality;
    double quality;
};

class OrthogonalityFlips {
public:
    OrthogonalityFlips(const BRep& model, const Block3D& block, HybridSolid<3>& solid,
                       HybridSolidBuilder<3>& builder,
                       const OrthogonalityFlipOptions& options)
        : flips_(model, block), solid_(solid), builder_(builder), options_(options) {}

    void apply() {
        visit_tetrahedra(
            solid_, builder_, NB_PASSES,
            [this](index_t tetrahedron, std::vector<bool>& to_delete) {
                const std::array<index_t, 1> alone{tetrahedron};
                if (rating(alone).non_orthogonality > options_.max_non_orthogonality)
                    improve(tetrahedron, to_delete);
            });
    }

private:
    bool is_active_tetrahedron(index_t polyhedron) const {
        return solid_.is_polyhedron_active(polyhedron) &&
               solid_.polyhedron_type(polyhedron) == CellType::tetrahedron;
    }

    std::array<Point<3>, 4> points(const detail::TetrahedronVertices& vertices) const {
        return {solid_.point(vertices[0]), solid_.point(vertices[1]),
                solid_.point(vertices[2]), solid_.point(vertices[3])};
    }

    detail::TetrahedronVertices vertices(index_t tetrahedron) const {
        const auto v = solid_.polyhedron_vertices(tetrahedron);
        return {v[0], v[1], v[2], v[3]};
    }

    // The rating of tetrahedra standing in the place of `old_tetrahedra`
    // (the same region): their facets against each other and against the
    // cells around the region.
    Rating rating(absl::Span<const index_t> old_tetrahedra,
                  absl::Span<const detail::TetrahedronVertices> tetrahedra) const {
        // The cells beyond the region's facets (none on the block's border).
        absl::flat_hash_map<FacetKey, std::optional<index_t>> beyond;
        for (const auto old : old_tetrahedra) {
            for (local_index_t f = 0; f < 4; ++f) {
                const auto adjacent = solid_.polyhedron_adjacent({old, f});
                if (adjacent && std::find(old_tetrahedra.begin(), old_tetrahedra.end(),
                                          *adjacent) != old_tetrahedra.end())
                    continue;
                const auto facet = solid_.polyhedron_facet_vertices({old, f});
                beyond[sorted_key(facet[0], facet[1], facet[2])] = adjacent;
            }
        }
        absl::flat_hash_map<FacetKey, Point<3>> inner_centres;
        Rating result{0, 1};
        for (const auto& tetrahedron : tetrahedra) {
            const auto corners = points(tetrahedron);
            result.quality = std::min(result.quality,
                                      detail::tetrahedron_quality(solid_, tetrahedron));
            const auto centre = cell_centre(TETRAHEDRON_DESCRIPTOR, corners);
            for (local_index_t f = 0; f < 4; ++f) {
                const auto& facet = TETRAHEDRON_DESCRIPTOR.facet_vertices[f];
                const std::array<Point<3>, 3> facet_points{
                    corners[facet[0]], corners[facet[1]], corners[facet[2]]};
                const auto key = sorted_key(tetrahedron[facet[0]], tetrahedron[facet[1]],
                                            tetrahedron[facet[2]]);
                std::optional<Point<3>> other;
                if (const auto outside = beyond.find(key); outside != beyond.end()) {
                    if (outside->second) other = cell_centre(solid_, *outside->second);
                } else if (const auto inner = inner_centres.find(key);
                           inner != inner_centres.end()) {
                    other = inner->second;
                } else {
                    inner_centres.emplace(key, centre);
                }
                if (!other) continue;
                result.non_orthogonality =
                    std::max(result.non_orthogonality,
                             non_orthogonality(facet_points, centre, *other));
            }
        }
        return result;
    }

    Rating rating(absl::Span<const index_t> old_tetrahedra) const {
        std::vector<detail::TetrahedronVertices> current;
        for (const auto old : old_tetrahedra) current.push_back(vertices(old));
        return rating(old_tetrahedra, current);
    }

    // The tetrahedron's flips, as planned.
    std::vector<detail::TetrahedraReplacement> plans(index_t tetrahedron) const {
        std::vector<detail::TetrahedraReplacement> result;
        const auto corners = vertices(tetrahedron);
        for (local_index_t e = 0; e < TETRAHEDRON_DESCRIPTOR.nb_edges; ++e) {
            const auto [i, j] = TETRAHEDRON_DESCRIPTOR.edge_vertices[e];
            auto plan = flips_.plan_edge_removal(corners[i], corners[j]);
            if (plan && plan->old_tetrahedra.size() <= MAX_RING_SIZE)
                result.push_back(std::move(*plan));
        }
        for (local_index_t f = 0; f < 4; ++f) {
            const auto other = solid_.polyhedron_adjacent({tetrahedron, f});
            if (!other || !is_active_tetrahedron(*other)) continue;
            if (auto plan = flips_.plan_flip23({tetrahedron, f}))
                result.push_back(std::move(*plan));
        }
        return result;
    }

    void improve(index_t tetrahedron, std::vector<bool>& to_delete) {
        std::optional<detail::TetrahedraReplacement> chosen;
        double lowest = 0;
        for (auto& plan : plans(tetrahedron)) {
            const auto before = rating(plan.old_tetrahedra);
            const auto after = rating(plan.old_tetrahedra, plan.new_tetrahedra);
            if (after.non_orthogonality >= before.non_orthogonality) continue;
            if (after.quality <
                std::min(before.quality, options_.min_tetrahedron_quality))
                continue;
            if (chosen && after.non_orthogonality >= lowest) continue;
            lowest = after.non_orthogonality;
            chosen = std::move(plan);
        }
        if (chosen) replace_tetrahedra(builder_, *chosen, to_delete);
    }

    detail::BlockFlips flips_;
    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    const OrthogonalityFlipOptions& options_;
};

}  // namespace

void flip_non_orthogonal_facets(const BRep& model, BRepBuilder& builder,
                                const OrthogonalityFlipOptions& options) {
    for (const auto& block : model.blocks()) {
        auto& solid = dynamic_cast<HybridSolid<3>&>(
            builder.modifiable_block(block.id()).modifiable_mesh());
        auto mesh_builder = HybridSolidBuilder<3>::create(solid);
        OrthogonalityFlips{model, block, solid, *mesh_builder, options}.apply();
    }
}

}  // namespace ostra::internal
