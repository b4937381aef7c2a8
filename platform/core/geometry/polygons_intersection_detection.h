#pragma once

#include <absl/types/span.h>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"

namespace ostra {

// True when two convex polygons in space (triangles, quadrangles, ...; given
// by their vertices in order) cross or overlap, false when they are apart or
// touch only through vertices they share or the edge between two shared
// vertices. Shared vertices are vertices of both polygons at identical
// positions, as welded neighbours have; a contact anywhere else (a vertex on
// the other polygon's face, say) is an intersection. Two polygons with the same
// vertices are the same face and do not intersect. Decisions are exact.
//
// Each polygon is taken as the fan of triangles from its first vertex, so a
// non-planar quadrangle counts as its two triangles; fan triangles whose
// vertices are collinear are ignored (a polygon flat as a segment meets
// nothing). Contacts are judged fan triangle against fan triangle, each pair
// being allowed to touch only through the vertices it shares or the edge
// between two of them: two shared vertices that are not joined by an edge of
// both fans (a diagonal of one polygon) may therefore be reported as an
// intersection.
//
// Throws OpenOstraException when a polygon has fewer than three vertices.
OPENOSTRA_API bool polygons_intersection_detection(absl::Span<const Point<3>> polygon0,
                                                   absl::Span<const Point<3>> polygon1);

}  // namespace ostra
