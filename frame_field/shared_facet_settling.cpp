#include "frame_field/shared_facet_settling.h"

#include <algorithm>
#include <array>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "frame_field/hexes_filter.h"
#include "platform/core/basic/logger.h"
#include "platform/core/geometry/vector.h"

namespace ostra::detail {
namespace {

using FacetKey = std::array<index_t, 4>;

struct FacetUse {
    index_t hexahedron;
    local_index_t facet;
};

// The facet's normal (Newell's sum) as its first user orders its vertices:
// one reference for every hexahedron sharing the facet.
Vector<3> facet_normal(const HybridSolid<3>& hexes, const FacetUse& use) {
    const auto vertices = hexes.polyhedron_facet_vertices({use.hexahedron, use.facet});
    Vector<3> normal;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& a = hexes.point(vertices[i]);
        const auto& b = hexes.point(vertices[(i + 1) % vertices.size()]);
        normal += Vector<3>{{(a[1] - b[1]) * (a[2] + b[2]), (a[2] - b[2]) * (a[0] + b[0]),
                             (a[0] - b[0]) * (a[1] + b[1])}};
    }
    return normal;
}

}  // namespace

index_t settle_shared_facets(HexSet& set) {
    const auto& hexes = *set.hexes;
    absl::flat_hash_map<FacetKey, std::vector<FacetUse>> uses;
    for (index_t p = 0; p < hexes.nb_polyhedra(); ++p) {
        for (local_index_t f = 0; f < hexes.nb_polyhedron_facets(p); ++f) {
            const auto vertices = hexes.polyhedron_facet_vertices({p, f});
            if (vertices.size() != 4) continue;
            FacetKey key{vertices[0], vertices[1], vertices[2], vertices[3]};
            std::sort(key.begin(), key.end());
            uses[key].push_back({p, f});
        }
    }
    std::vector<bool> to_delete(hexes.nb_polyhedra(), false);
    index_t nb_removed = 0;
    for (const auto& [key, facet_uses] : uses) {
        if (facet_uses.size() <= 2) continue;
        const auto normal = facet_normal(hexes, facet_uses.front());
        const auto center = hexes.polyhedron_facet_barycenter(
            {facet_uses.front().hexahedron, facet_uses.front().facet});
        const auto side_of = [&](const FacetUse& use) {
            return normal.dot(Vector<3>{center,
                                        hexes.polyhedron_barycenter(use.hexahedron)}) > 0;
        };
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
