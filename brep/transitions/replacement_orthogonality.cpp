/*
 * Rates a candidate replacement of a region by the largest non-orthogonality over its facets. A
 * first pass keys each outer facet of the old cells by its sorted vertices and records the cell
 * beyond it, or none on the border. A second pass walks the new cells' facets: an outer facet is
 * rated against the cell beyond, and an inner facet is rated once a second new cell lists it,
 * against the centre stored for the first.
 */
#include "brep/transitions/replacement_orthogonality.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <optional>

#include "brep/transitions/facet_orthogonality.h"
#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::internal {
namespace {

// A facet's vertices sorted, a triangle's padded with NO_ID.
using FacetKey = std::array<index_t, 4>;

template <typename Vertices>
FacetKey sorted_key(const Vertices& vertices) {
    // Order and orientation drop out, so two cells listing a shared facet differently get the same
    // key.
    FacetKey key{NO_ID, NO_ID, NO_ID, NO_ID};
    std::copy(vertices.begin(), vertices.end(), key.begin());
    std::sort(key.begin(), key.end());
    return key;
}

}  // namespace

double most_leaning_facet(const HybridSolid<3>& solid,
                          absl::Span<const index_t> old_cells,
                          absl::Span<const CellVertices> cells,
                          absl::FunctionRef<const Point<3>&(index_t)> point) {
    // The cells beyond the region's facets (none on the block's border).
    absl::flat_hash_map<FacetKey, std::optional<index_t>> beyond;
    for (const auto old : old_cells) {
        for (local_index_t f = 0; f < solid.nb_polyhedron_facets(old); ++f) {
            const auto adjacent = solid.polyhedron_adjacent({old, f});
            // A facet between two old cells is inside the region and is not recorded; the linear
            // search makes this pass grow with the square of the region's size.
            if (adjacent && std::find(old_cells.begin(), old_cells.end(), *adjacent) !=
                                old_cells.end())
                continue;
            // A border facet is kept with no cell, so it is known to be outer yet rated against
            // nothing.
            beyond[sorted_key(solid.polyhedron_facet_vertices({old, f}))] = adjacent;
        }
    }
    absl::flat_hash_map<FacetKey, Point<3>> inner_centres;
    double most = 0;
    for (const auto& cell : cells) {
        // Four vertices make a tetrahedron; any other count is read as a pyramid.
        const auto& descriptor =
            cell.size() == 4 ? TETRAHEDRON_DESCRIPTOR : PYRAMID_DESCRIPTOR;
        absl::InlinedVector<Point<3>, 5> corners;
        for (const auto vertex : cell) corners.push_back(point(vertex));
        // Placed from `point`, so vertices the solid does not hold yet still have positions.
        const auto centre = cell_centre(descriptor, corners);
        for (local_index_t f = 0; f < descriptor.nb_facets; ++f) {
            absl::InlinedVector<Point<3>, 4> facet_points;
            absl::InlinedVector<index_t, 4> facet_vertices;
            for (local_index_t v = 0; v < descriptor.facet_sizes[f]; ++v) {
                const auto local = descriptor.facet_vertices[f][v];
                facet_points.push_back(corners[local]);
                facet_vertices.push_back(cell[local]);
            }
            const auto key = sorted_key(facet_vertices);
            std::optional<Point<3>> other;
            if (const auto outside = beyond.find(key); outside != beyond.end()) {
                // The neighbour's centre comes from the solid, as it stands outside the region.
                if (outside->second) other = cell_centre(solid, *outside->second);
            } else if (const auto inner = inner_centres.find(key);
                       inner != inner_centres.end()) {
                // The entry is not erased, so a third cell listing the same facet would also be
                // paired with the first.
                other = inner->second;
            } else {
                // The first cell seen on an inner facet only leaves its centre; a facet no other
                // cell lists is never rated.
                inner_centres.emplace(key, centre);
            }
            if (!other) continue;
            most = std::max(most, non_orthogonality(facet_points, centre, *other));
        }
    }
    // Stays 0 when no facet could be paired.
    return most;
}

double most_leaning_facet(const HybridSolid<3>& solid,
                          absl::Span<const index_t> old_cells,
                          absl::Span<const std::array<index_t, 4>> tetrahedra,
                          absl::FunctionRef<const Point<3>&(index_t)> point) {
    std::vector<CellVertices> cells;
    // Copied into cell vertices so the same walk rates tetrahedra.
    for (const auto& t : tetrahedra) cells.emplace_back(t.begin(), t.end());
    return most_leaning_facet(solid, old_cells, cells, point);
}

}  // namespace ostra::internal
