/*
 * Flips tetrahedra of each block to reduce facet non-orthogonality. visit_tetrahedra walks the
 * tetrahedra in passes; each one whose own facets lean past the limit gets its edge removals and
 * 2-3 flips planned through BlockFlips. Each plan is rated by its most leaning facet and worst
 * tetrahedron quality, and the one lowering the leaning most, within the quality floor, is
 * applied. replace_tetrahedra marks the replaced tetrahedra in the to_delete vector that
 * visit_tetrahedra passes in.
 */
#include "brep/transitions/orthogonality_flips.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/replacement_orthogonality.h"
#include "brep/transitions/tetrahedra_replacement.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"
#include "platform/remeshing/mesh_element_quality.h"

namespace ostra::internal {
namespace {

// Edge removals with more than seven tetrahedra around the edge are dropped before any rating.
constexpr std::size_t MAX_RING_SIZE = 7;
constexpr int NB_PASSES = 2;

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
                // Rating the tetrahedron alone, with itself as both old and new, measures its own
                // facets against their neighbours.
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

    detail::TetrahedronVertices vertices(index_t tetrahedron) const {
        const auto v = solid_.polyhedron_vertices(tetrahedron);
        return {v[0], v[1], v[2], v[3]};
    }

    // The rating of tetrahedra standing in the place of `old_tetrahedra`.
    Rating rating(absl::Span<const index_t> old_tetrahedra,
                  absl::Span<const detail::TetrahedronVertices> tetrahedra) const {
        // Quality starts at 1 and drops to the worst new tetrahedron; an empty list leaves it at
        // 1.
        Rating result{most_leaning_facet(solid_, old_tetrahedra, tetrahedra,
                                         [this](index_t vertex) -> const Point<3>& {
                                             return solid_.point(vertex);
                                         }),
                      1};
        for (const auto& tetrahedron : tetrahedra) {
            result.quality = std::min(result.quality,
                                      detail::tetrahedron_quality(solid_, tetrahedron));
        }
        return result;
    }

    // The current state: the old tetrahedra rated as standing in their own place.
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
        // 2-3 flips are planned only across facets whose neighbour is an active tetrahedron; a
        // border facet has no neighbour and is skipped.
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
            // Only a strict reduction of the most leaning facet qualifies.
            if (after.non_orthogonality >= before.non_orthogonality) continue;
            // The floor is the lower of the replaced tetrahedra's worst quality and the option:
            // with a worst of 0.05 and a floor of 0.1, the new tetrahedra need only reach 0.05.
            if (after.quality <
                std::min(before.quality, options_.min_tetrahedron_quality))
                continue;
            // The lowest leaning wins; on a tie the earlier plan stays, so edge removals precede
            // 2-3 flips.
            if (chosen && after.non_orthogonality >= lowest) continue;
            lowest = after.non_orthogonality;
            chosen = std::move(plan);
        }
        // At most one replacement is made per visited tetrahedron.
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
    retile_block_solids(
        model, builder,
        [&](const Block3D& block, HybridSolid<3>& solid,
            HybridSolidBuilder<3>& solid_builder) {
            // A fresh OrthogonalityFlips per block, so its BlockFlips is built for that block.
            OrthogonalityFlips{model, block, solid, solid_builder, options}.apply();
        });
}

}  // namespace ostra::internal
