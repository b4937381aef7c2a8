#pragma once

#include <absl/types/span.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::internal {

// The smallest scaled Jacobian of a pyramid's four base corners (its five
// points in the pyramid's vertex order, the apex last); none when a corner
// tetrahedron is not positively oriented (exact orientation). At most 1/√2,
// for a pyramid as high as half its base diagonal.
inline std::optional<double> pyramid_corner_jacobian(absl::Span<const Point<3>> points) {
    return smallest_corner_jacobian(points, PYRAMID_CORNER_TETRAHEDRA);
}

// The pyramid's rating, as the quality report gives it: its base corners'
// smallest scaled Jacobian, up to 1 for a pyramid as high as half its base
// diagonal; none when it is not positively oriented.
inline std::optional<double> pyramid_rating(absl::Span<const Point<3>> points) {
    const auto jacobian = pyramid_corner_jacobian(points);
    if (!jacobian) return std::nullopt;
    return std::min(1., std::sqrt(2.) * *jacobian);
}

}  // namespace ostra::internal
