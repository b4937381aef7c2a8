#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Removes the caps of every block (meshes HybridSolid3D, surfaces
// PolygonalSurface3D): tetrahedra of quality below `max_quality`
// (tetrahedron_quality) lying on the block's border by two facets, both
// triangles of one surface, whose shared edge is on no line. Such a
// tetrahedron is the thin wedge between the two triangles and the two facets
// behind them; the surface takes those facets instead (its edge flipped
// between the tetrahedron's other two vertices) when the new triangles face
// the way the old ones did. On a surface between two blocks, the block
// beyond takes the wedge: its tetrahedra around the edge (tetrahedra only)
// become the best triangulation of their ring closed by the wedge, joined to
// the edge's ends, when their worst beats the wedge and the tetrahedra they
// replace. The model's volume stays; a bounding surface's block loses the
// wedge's. Tetrahedra are taken block by block in index order; inactive
// elements are deleted at the end.
OSTRA_HYBRID_API void remove_boundary_caps(const BRep& model, BRepBuilder& builder,
                                           double max_quality);

}  // namespace ostra::internal
