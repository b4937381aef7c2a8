#pragma once

#include <absl/types/span.h>

#include <algorithm>
#include <optional>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/vector.h"

namespace ostra {

// The determinant of the unit vectors from `corner` to `a`, `b` and `c`: 1 at
// a right-angled corner whose edges turn positively, 0 when the corner is
// flat or an edge has no length, negative when it is inverted. The scaled
// Jacobian of a cell is the smallest over its corners.
inline double scaled_corner_jacobian(const Point<3>& corner, const Point<3>& a,
                                     const Point<3>& b, const Point<3>& c) {
    const Vector3D to_a{corner, a};
    const Vector3D to_b{corner, b};
    const Vector3D to_c{corner, c};
    const double lengths = to_a.length() * to_b.length() * to_c.length();
    return lengths > 0 ? to_a.cross(to_b).dot(to_c) / lengths : 0.;
}

// The smallest scaled Jacobian of a cell's corners, each four indices into
// `points` (the corner, then the three corners its edges lead to, in the
// order that makes a positive tetrahedron in a positively oriented cell);
// none when a corner tetrahedron is not positively oriented (exact
// orientation).
template <typename CornerTetrahedra>
std::optional<double> smallest_corner_jacobian(absl::Span<const Point<3>> points,
                                               const CornerTetrahedra& corners) {
    double smallest = 1.;
    for (const auto& c : corners) {
        const auto& corner = points[c[0]];
        if (orient3d(corner, points[c[1]], points[c[2]], points[c[3]]) != Sign::positive)
            return std::nullopt;
        smallest = std::min(smallest, scaled_corner_jacobian(corner, points[c[1]],
                                                             points[c[2]], points[c[3]]));
    }
    return smallest;
}

}  // namespace ostra
