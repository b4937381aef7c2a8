#pragma once

#include <absl/types/span.h>

#include <algorithm>
#include <optional>

#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::internal {

// The smallest scaled Jacobian of a pyramid's four base corners (its five
// points in the pyramid's vertex order, the apex last); none when a corner
// tetrahedron is not positively oriented (exact orientation). At most 1/√2,
// for a pyramid as high as half its base diagonal.
inline std::optional<double> pyramid_corner_jacobian(absl::Span<const Point<3>> points) {
    double smallest = 1.;
    for (const auto& c : PYRAMID_CORNER_TETRAHEDRA) {
        const auto& corner = points[c[0]];
        const auto& a = points[c[1]];
        const auto& b = points[c[2]];
        const auto& apex = points[c[3]];
        if (orient3d(corner, a, b, apex) != Sign::positive) return std::nullopt;
        smallest = std::min(smallest, scaled_corner_jacobian(corner, a, b, apex));
    }
    return smallest;
}

}  // namespace ostra::internal
