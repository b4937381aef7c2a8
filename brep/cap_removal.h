#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Removes the caps of every block (meshes HybridSolid3D, surfaces
// PolygonalSurface3D): tetrahedra of quality below `max_quality`
// (tetrahedron_quality) lying on the block's border by two facets, both
// triangles of one surface that bounds this block only, whose shared edge is
// on no line. Such a tetrahedron is the thin wedge between the two triangles
// and the two facets behind them; the surface takes those facets instead
// (its edge flipped between the tetrahedron's other two vertices) when the
// new triangles face the way the old ones did, so the volume changes by the
// tetrahedron's only. Tetrahedra are taken in index order; inactive elements
// are deleted at the end.
OSTRA_HYBRID_API void remove_boundary_caps(const BRep& model, BRepBuilder& builder,
                                           double max_quality);

}  // namespace ostra::internal
