#pragma once

#include <array>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {

// Barycentric coordinates: weights, one per vertex in vertex order, that sum to
// 1 and give `point` (or, for a point off the segment's line or the triangle's
// plane, its orthogonal projection there) as the weighted sum of the vertices.
// Weights are negative outside the simplex. A simplex is flat when its
// vertices are exactly collinear (triangle) or coplanar (tetrahedron), or so
// nearly that its floating-point area or volume vanishes; on a nearly flat one
// that is not flat the weights are finite but may be large.

// Throws OpenOstraException when the segment has zero length.
template <index_t D>
OPENOSTRA_API std::array<double, 2> segment_barycentric_coordinates(
    const Point<D>& point, const OwnerSegment<D>& segment);

// Throws OpenOstraException when the triangle is flat.
template <index_t D>
OPENOSTRA_API std::array<double, 3> triangle_barycentric_coordinates(
    const Point<D>& point, const OwnerTriangle<D>& triangle);

// Throws OpenOstraException when the tetrahedron is flat.
OPENOSTRA_API std::array<double, 4> tetrahedron_barycentric_coordinates(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron);

// As tetrahedron_barycentric_coordinates, but never throws and always returns
// finite weights that sum to 1 (for finite input). When the tetrahedron is
// nearly flat (six times its volume not above FLAT_TETRAHEDRON_RATIO times the
// cube of its longest edge),
// the weights are those of the closest point of the tetrahedron to `point`:
// the triangle weights of that point on the nearest facet that is not itself
// flat (0 for the opposite vertex); on the longest edge when every facet is
// flat; 1/4 each when all four vertices coincide. These fallback weights are
// all in [0, 1].
OPENOSTRA_API std::array<double, 4> safe_tetrahedron_barycentric_coordinates(
    const Point<3>& point, const OwnerTetrahedron& tetrahedron);

inline constexpr double FLAT_TETRAHEDRON_RATIO = 1e-12;

}  // namespace ostra
