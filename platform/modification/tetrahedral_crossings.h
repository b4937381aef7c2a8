#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::detail {

// A facet or an edge of the active tetrahedra that a segment or a triangle
// goes through (its inside, not its border). For an edge, `facet` is unset.
struct TetrahedralCrossing {
    std::optional<PolyhedronFacet> facet;
    std::array<index_t, 2> edge{NO_ID, NO_ID};
};

enum class TriangleCrossing {
    none,
    // Through the triangle's inside, the segment's ends off its plane.
    inside,
    // Any other contact: an end on the triangle, or through its border.
    touching
};

// How the segment x-y meets the triangle, by exact orientations; a segment
// in the triangle's plane does not cross it.
OPENOSTRA_API TriangleCrossing segment_triangle_crossing(
    const Point<3>& x, const Point<3>& y, const OwnerTriangle<3>& triangle);

// The facets and edges that the segment from vertex p to vertex q crosses,
// in order from p (empty when p-q is an edge). None when the segment meets
// a vertex, runs inside the plane of a facet, or leaves the mesh: such a
// segment cannot be made an edge by flips. Decided by exact orientations.
OPENOSTRA_API std::optional<std::vector<TetrahedralCrossing>> segment_crossings(
    const BlockFlips& flips, index_t p, index_t q);

// The edges of the active tetrahedra that cross the inside of the triangle
// of three vertices (whose points `triangle` holds), in the order a search
// from the triangle's corners meets them; none when a vertex lies inside
// the triangle or an edge touches its border.
OPENOSTRA_API std::optional<std::vector<std::array<index_t, 2>>> triangle_crossing_edges(
    const BlockFlips& flips, const std::array<index_t, 3>& vertices,
    const OwnerTriangle<3>& triangle);

}  // namespace ostra::detail
