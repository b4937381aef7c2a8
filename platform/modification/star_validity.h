#pragma once

#include <absl/types/span.h>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/model/brep.h"

namespace ostra::detail {

// The longest distance between two of the points.
OPENOSTRA_API double longest_edge_length(absl::Span<const Point<3>> points);
// The distance from `point` to the segment, triangle or tetrahedron of the
// 2, 3 or 4 points.
OPENOSTRA_API double distance_to_simplex(const Point<3>& point,
                                         absl::Span<const Point<3>> points);

// Whether every active element around the component mesh vertices of the
// `moved` unique vertices keeps its orientation when they all stand at
// `point`: a tetrahedron keeps its non-zero exact orientation (orient3d; a
// flat one becomes positive), a triangle stays on the same side of its old
// normal (orient3d against a point off the old triangle along its normal,
// exact, non-zero; a degenerate one, whose normal rounding may turn any way,
// becomes one that faces the way the others around the vertex do), a line
// edge keeps a non-zero length. Elements holding two moved vertices are skipped
// (a collapse removes them). Any other element kind is refused.
OPENOSTRA_API bool keeps_orientations(const BRep& model, absl::Span<const index_t> moved,
                                      const Point<3>& point);

// Whether `point` keeps the unique vertex on its features: at a corner's
// point, on an active edge of each of its lines and on an active triangle of
// each of its surfaces, searched around the component mesh vertices of the
// `stars` unique vertices (within 1e-9 times the element's longest edge).
OPENOSTRA_API bool stays_on_features(const BRep& model, index_t unique_vertex,
                                     absl::Span<const index_t> stars,
                                     const Point<3>& point);

}  // namespace ostra::detail
