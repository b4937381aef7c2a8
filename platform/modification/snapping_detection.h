#pragma once

#include <optional>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra::detail {

// The local vertex of the element (edge, polygon or polyhedron) that `point`
// should be snapped to rather than split at: the nearest vertex, when its
// distance to `point` is at most 1e-2 times the element's shortest edge
// length. Splitting closer would make an edge a hundredth of the element's
// shortest one, a sliver the sampling would only have to collapse again;
// points meant for an existing vertex (recomputed through transforms) lie far
// closer to it than that. None otherwise, and for an element with a
// zero-length edge (which snaps nothing).
template <index_t D>
OPENOSTRA_API std::optional<local_index_t> snapping_detection(const EdgedCurve<D>& mesh,
                                                              index_t edge,
                                                              const Point<D>& point);
template <index_t D>
OPENOSTRA_API std::optional<local_index_t> snapping_detection(const SurfaceMesh<D>& mesh,
                                                              index_t polygon,
                                                              const Point<D>& point);
template <index_t D>
OPENOSTRA_API std::optional<local_index_t> snapping_detection(const SolidMesh<D>& mesh,
                                                              index_t polyhedron,
                                                              const Point<D>& point);

}  // namespace ostra::detail
