#include "brep/transitions/replacement_orthogonality.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <optional>

#include "brep/transitions/facet_orthogonality.h"
#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::internal {
namespace {

using FacetKey = std::array<index_t, 3>;

FacetKey sorted_key(index_t a, index_t b, index_t c) {
    FacetKey key{a, b, c};
    std::sort(key.begin(), key.end());
    return key;
}

}  // namespace

double most_leaning_facet(const HybridSolid<3>& solid,
                          absl::Span<const index_t> old_tetrahedra,
                          absl::Span<const std::array<index_t, 4>> tetrahedra,
                          absl::FunctionRef<const Point<3>&(index_t)> point) {
    // The cells beyond the region's facets (none on the block's border).
    absl::flat_hash_map<FacetKey, std::optional<index_t>> beyond;
    for (const auto old : old_tetrahedra) {
        for (local_index_t f = 0; f < 4; ++f) {
            const auto adjacent = solid.polyhedron_adjacent({old, f});
            if (adjacent && std::find(old_tetrahedra.begin(), old_tetrahedra.end(),
                                      *adjacent) != old_tetrahedra.end())
                continue;
            const auto facet = solid.polyhedron_facet_vertices({old, f});
            beyond[sorted_key(facet[0], facet[1], facet[2])] = adjacent;
        }
    }
    absl::flat_hash_map<FacetKey, Point<3>> inner_centres;
    double most = 0;
    for (const auto& tetrahedron : tetrahedra) {
        const std::array<Point<3>, 4> corners{point(tetrahedron[0]), point(tetrahedron[1]),
                                              point(tetrahedron[2]), point(tetrahedron[3])};
        const auto centre = cell_centre(TETRAHEDRON_DESCRIPTOR, corners);
        for (local_index_t f = 0; f < 4; ++f) {
            const auto& facet = TETRAHEDRON_DESCRIPTOR.facet_vertices[f];
            const std::array<Point<3>, 3> facet_points{corners[facet[0]], corners[facet[1]],
                                                       corners[facet[2]]};
            const auto key = sorted_key(tetrahedron[facet[0]], tetrahedron[facet[1]],
                                        tetrahedron[facet[2]]);
            std::optional<Point<3>> other;
            if (const auto outside = beyond.find(key); outside != beyond.end()) {
                if (outside->second) other = cell_centre(solid, *outside->second);
            } else if (const auto inner = inner_centres.find(key);
                       inner != inner_centres.end()) {
                other = inner->second;
            } else {
                inner_centres.emplace(key, centre);
            }
            if (!other) continue;
            most = std::max(most, non_orthogonality(facet_points, centre, *other));
        }
    }
    return most;
}

}  // namespace ostra::internal
