/*
 * Removes pyramids rated below min_pyramid_quality that stand on a hexahedron's facet, by
 * splitting that hexahedron at its barycenter. Each flat pyramid, together with the hexahedron's
 * piece under it, becomes four tetrahedra around the new vertex, and each other facet of the
 * hexahedron becomes a pyramid on that vertex. FlatPyramidRemoval collects flat pyramids per
 * hexahedron and visits the hexahedra worst first while a volume budget lasts. It checks each
 * split's elements before writing them, then deletes the replaced cells and rebuilds adjacencies
 * once at the end.
 */
#include "brep/transitions/flat_pyramid_removal.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "brep/transitions/facet_orthogonality.h"
#include "brep/transitions/new_block_vertices.h"
#include "brep/transitions/pyramid_corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

// The base facet of a pyramid, in PYRAMID_DESCRIPTOR.
constexpr local_index_t PYRAMID_BASE = 0;

// A flat pyramid on one of a hexahedron's facets.
struct FlatPyramid {
    // The hexahedron's local facet under the pyramid's base; split skips that facet.
    local_index_t hexahedron_facet;
    index_t pyramid;
};

class FlatPyramidRemoval {
public:
    FlatPyramidRemoval(HybridSolid<3>& solid, HybridSolidBuilder<3>& builder,
                       const FlatPyramidRemovalOptions& options)
        : solid_(solid), builder_(builder), options_(options) {}

    void apply() {
        const auto flat = flat_pyramids_by_hexahedron();
        // The budget is max_split_volume_share of the solid's total volume. Example: a total of
        // 100 with share 0.05 gives 5; splitting a hexahedron of volume 3 leaves 2, so a later one
        // of 2.5 is passed over but one of 1.5 can still be split.
        double budget = 0;
        for (index_t polyhedron = 0; polyhedron < solid_.nb_polyhedra(); ++polyhedron)
            budget += solid_.polyhedron_volume(polyhedron);
        budget *= options_.max_split_volume_share;
        std::vector<bool> to_delete(solid_.nb_polyhedra(), false);
        for (const auto& [worst, hexahedron] : worst_first(flat)) {
            const auto volume = solid_.polyhedron_volume(hexahedron);
            // This uses continue, not break, so later hexahedra of smaller volume can still use
            // the budget that remains.
            if (volume > budget) continue;
            const auto& pyramids = flat.at(hexahedron);
            const auto apex = solid_.polyhedron_barycenter(hexahedron);
            std::vector<std::array<index_t, 4>> merged;
            for (const auto& pyramid : pyramids) {
                // Every flat pyramid of the hexahedron must merge, or the hexahedron stays whole.
                const auto tetrahedra = merge(pyramid.pyramid, apex);
                if (!tetrahedra) {
                    merged.clear();
                    break;
                }
                merged.insert(merged.end(), tetrahedra->begin(), tetrahedra->end());
            }
            // merged is empty only after a failed merge, since each hexahedron in flat has at
            // least one pyramid and each merge gives four tetrahedra.
            if (merged.empty() || !unfolded_pyramids(hexahedron, pyramids, apex))
                continue;
            split(hexahedron, pyramids, apex, merged, to_delete);
            budget -= volume;
        }
        // split appended cells, so to_delete is grown, with false for the new cells, before the
        // single deletion and adjacency pass.
        to_delete.resize(solid_.nb_polyhedra(), false);
        builder_.delete_polyhedra(to_delete);
        builder_.compute_polyhedron_adjacencies();
    }

private:
    std::optional<double> rating(index_t pyramid) const {
        absl::InlinedVector<Point<3>, 5> points;
        for (const auto vertex : solid_.polyhedron_vertices(pyramid))
            points.push_back(solid_.point(vertex));
        return pyramid_rating(points);
    }

    // The hexahedra by their worst flat pyramid, worst first (ties by index):
    // the budget goes to the worst transitions.
    std::vector<std::pair<double, index_t>> worst_first(
        const std::map<index_t, std::vector<FlatPyramid>>& flat) const {
        std::vector<std::pair<double, index_t>> order;
        for (const auto& [hexahedron, pyramids] : flat) {
            // The scan starts at 1 so the pair carries the worst rating; a pyramid that cannot be
            // rated counts as -1 and sorts first.
            double worst = 1;
            for (const auto& pyramid : pyramids)
                worst = std::min(worst, rating(pyramid.pyramid).value_or(-1.));
            order.emplace_back(worst, hexahedron);
        }
        std::sort(order.begin(), order.end());
        return order;
    }

    std::map<index_t, std::vector<FlatPyramid>> flat_pyramids_by_hexahedron() const {
        std::map<index_t, std::vector<FlatPyramid>> flat;
        for (index_t pyramid = 0; pyramid < solid_.nb_polyhedra(); ++pyramid) {
            if (solid_.polyhedron_type(pyramid) != CellType::pyramid) continue;
            const auto quality = rating(pyramid);
            if (quality && *quality >= options_.min_pyramid_quality) continue;
            // Only a pyramid whose base faces a hexahedron qualifies; facet_id is that
            // hexahedron's local facet.
            const auto beyond = solid_.polyhedron_adjacent_facet({pyramid, PYRAMID_BASE});
            if (!beyond ||
                solid_.polyhedron_type(beyond->polyhedron) != CellType::hexahedron)
                continue;
            flat[beyond->polyhedron].push_back({beyond->facet_id, pyramid});
        }
        return flat;
    }

    // The four tetrahedra that fill the flat pyramid and the hexahedron's
    // piece on its base (apex at `apex`), in vertex order with NO_ID for the
    // new vertex; none when one is not positive or too poor.
    std::optional<std::array<std::array<index_t, 4>, 4>> merge(
        index_t pyramid, const Point<3>& apex) const {
        const auto vertices = solid_.polyhedron_vertices(pyramid);
        const auto& top = solid_.point(vertices[4]);
        std::array<std::array<index_t, 4>, 4> tetrahedra;
        // One tetrahedron per base edge around the line from the pyramid's top to `apex`; together
        // they fill the pyramid and the hexahedron's piece on the same base.
        for (local_index_t k = 0; k < 4; ++k) {
            // The pyramid's base normal points into it, towards its apex:
            // (base edge, apex, new vertex) is then positive when the new
            // vertex lies beyond the base.
            const auto a = vertices[(k + 1) % 4];
            const auto b = vertices[k];
            const OwnerTetrahedron tetrahedron{solid_.point(a), solid_.point(b), top,
                                               apex};
            // A single failure rejects the whole pyramid; each tetrahedron must be exactly
            // positive and reach min_tetrahedron_quality.
            if (orient3d(tetrahedron.vertex(0), tetrahedron.vertex(1),
                         tetrahedron.vertex(2),
                         tetrahedron.vertex(3)) != Sign::positive ||
                tetrahedron_quality(tetrahedron) < options_.min_tetrahedron_quality)
                return std::nullopt;
            // The new vertex stays NO_ID until split creates it.
            tetrahedra[k] = {a, b, vertices[4], NO_ID};
        }
        return tetrahedra;
    }

    // Whether the pyramids the split leaves on the hexahedron's other facets
    // (apex at `apex`) can be cut by solvers against the cells beyond
    // (fans_between_centres): against a flat pyramid on a warped facet, the
    // two may want different diagonals.
    bool unfolded_pyramids(index_t hexahedron, const std::vector<FlatPyramid>& pyramids,
                           const Point<3>& apex) const {
        const auto facets = solid_.polyhedron_facets_vertices(hexahedron);
        // Facets under flat pyramids are skipped, since merged tetrahedra replace the pyramids
        // there.
        for (local_index_t facet = 0; facet < 6; ++facet) {
            if (std::any_of(pyramids.begin(), pyramids.end(),
                            [facet](const FlatPyramid& pyramid) {
                                return pyramid.hexahedron_facet == facet;
                            }))
                continue;
            std::array<Point<3>, 5> points;
            for (local_index_t v = 0; v < 4; ++v)
                points[v] = solid_.point(facets[facet][v]);
            // This is the pyramid split would create, in the same vertex order, so the check
            // judges the element as it will be built.
            points[4] = apex;
            const auto centre = cell_centre(PYRAMID_DESCRIPTOR, points);
            std::optional<Point<3>> beyond;
            // With no cell across the facet, only the pyramid's own centre is tested.
            if (const auto other = solid_.polyhedron_adjacent({hexahedron, facet}))
                beyond = cell_centre(solid_, *other);
            if (!fans_between_centres(absl::MakeConstSpan(points.data(), 4), centre,
                                      beyond ? &*beyond : nullptr))
                return false;
        }
        return true;
    }

    void split(index_t hexahedron, const std::vector<FlatPyramid>& pyramids,
               const Point<3>& apex, const std::vector<std::array<index_t, 4>>& merged,
               std::vector<bool>& to_delete) {
        const auto centre = builder_.create_point(apex);
        const auto facets = solid_.polyhedron_facets_vertices(hexahedron);
        std::array<bool, 6> merged_facets{};
        for (const auto& pyramid : pyramids) {
            merged_facets[pyramid.hexahedron_facet] = true;
            // The pyramids and the hexahedron are only flagged; deletion waits until apply has
            // visited every hexahedron.
            to_delete[pyramid.pyramid] = true;
        }
        to_delete[hexahedron] = true;
        for (local_index_t facet = 0; facet < 6; ++facet) {
            if (merged_facets[facet]) continue;
            const auto& f = facets[facet];
            builder_.create_pyramid({f[0], f[1], f[2], f[3], centre});
        }
        for (auto tetrahedron : merged) {
            // This fills the NO_ID slot that merge left.
            tetrahedron[3] = centre;
            builder_.create_tetrahedron(tetrahedron);
        }
    }

    HybridSolid<3>& solid_;
    HybridSolidBuilder<3>& builder_;
    const FlatPyramidRemovalOptions& options_;
};

}  // namespace

void remove_flat_pyramids(const BRep& model, BRepBuilder& builder,
                          const FlatPyramidRemovalOptions& options) {
    retile_block_solids(model, builder,
                        [&options](const Block3D&, HybridSolid<3>& solid,
                                   HybridSolidBuilder<3>& solid_builder) {
                            FlatPyramidRemoval{solid, solid_builder, options}.apply();
                        });
}

}  // namespace ostra::internal
