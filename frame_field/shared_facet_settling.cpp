/*
 * Removes hexahedra that share a quadrilateral facet with another hexahedron on the same side of
 * it. Every four-vertex facet is keyed by its sorted vertices, so one quad seen from several
 * hexahedra lands in one list. Lists of more than two uses are split by the side of the first
 * use's facet plane that each hexahedron's barycentre falls on, and on each side every hexahedron
 * but the best-scoring one is marked. All marks are removed at the end in one call.
 */
#include "frame_field/shared_facet_settling.h"

#include <algorithm>
#include <array>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "frame_field/hexes_filter.h"
#include "platform/core/basic/logger.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/vertex_keys.h"

namespace ostra::detail {
namespace {

using FacetKey = std::array<index_t, 4>;

struct FacetUse {
    index_t hexahedron;
    local_index_t facet;
};

}  // namespace

index_t settle_shared_facets(HexSet& set) {
    const auto& hexes = *set.hexes;
    absl::flat_hash_map<FacetKey, std::vector<FacetUse>> uses;
    for (index_t p = 0; p < hexes.nb_polyhedra(); ++p) {
        for (local_index_t f = 0; f < hexes.nb_polyhedron_facets(p); ++f) {
            const auto vertices = hexes.polyhedron_facet_vertices({p, f});
            // Only quads fit the four-slot key; other facets are never grouped.
            if (vertices.size() != 4) continue;
            uses[sorted_key(FacetKey{vertices[0], vertices[1], vertices[2], vertices[3]})]
                .push_back({p, f});
        }
    }
    std::vector<bool> to_delete(hexes.nb_polyhedra(), false);
    index_t nb_removed = 0;
    for (const auto& [key, facet_uses] : uses) {
        if (facet_uses.size() <= 2) continue;
        const FacetUse& first = facet_uses.front();
        const auto normal =
            hexes.polyhedron_facet_normal({first.hexahedron, first.facet});
        // A degenerate facet has no sides to judge.
        if (!normal) continue;
        const auto center =
            hexes.polyhedron_facet_barycenter({first.hexahedron, first.facet});
        // A barycentre exactly in the facet plane gives a dot product of 0, which is not > 0, so
        // it counts as the false side.
        const auto side_of = [&](const FacetUse& use) {
            return normal->dot(Vector<3>{
                       center, hexes.polyhedron_barycenter(use.hexahedron)}) > 0;
        };
        // E.g. uses A and B on the true side and C on the false side: A and B compete and one
        // goes, while C is alone and stays.
        for (const bool side : {false, true}) {
            std::vector<FacetUse> same_side;
            for (const auto& use : facet_uses) {
                if (side_of(use) == side) same_side.push_back(use);
            }
            if (same_side.size() <= 1) continue;
            // The best stays; ties go to the lower index, so that the
            // result does not depend on the map's order.
            const auto best = std::max_element(
                same_side.begin(), same_side.end(), [&](const auto& a, const auto& b) {
                    const auto quality_a = hex_scaled_jacobian(hexes, a.hexahedron);
                    const auto quality_b = hex_scaled_jacobian(hexes, b.hexahedron);
                    if (quality_a != quality_b) return quality_a < quality_b;
                    return a.hexahedron > b.hexahedron;
                });
            for (const auto& use : same_side) {
                // A hexahedron already marked through another facet is skipped here, so nb_removed
                // counts distinct hexahedra.
                if (use.hexahedron == best->hexahedron || to_delete[use.hexahedron])
                    continue;
                to_delete[use.hexahedron] = true;
                ++nb_removed;
            }
        }
    }
    if (nb_removed > 0) remove_hexes(set, to_delete);
    Logger::trace("[HexesFilter] Removed ", nb_removed,
                  " hexahedra on the same side of a shared facet");
    return nb_removed;
}

}  // namespace ostra::detail
