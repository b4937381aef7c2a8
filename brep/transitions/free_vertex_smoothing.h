#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/remeshing/reference_geometry.h"

namespace ostra::internal {

// Moves the free vertices of the model's blocks (meshes HybridSolid3D):
// those of tetrahedra and pyramids only, of triangles only, held by no
// hexahedron and no corner. Without a reference shape, a vertex on a line,
// or on a surface whose triangles around it are not coplanar, stays, and
// one on a planar surface slides in its plane (no block changes volume);
// with one, a line or surface vertex goes to the nearest point of its line
// or surface there (ReferenceGeometry::project). A vertex whose worst cell
// is below `max_quality` (tetrahedra: tetrahedron_quality; pyramids: their
// base corners' scaled Jacobian, scaled so that a pyramid as high as half
// its base diagonal rates 1) goes to the best of a few positions (the mean
// of its ideal apexes over its cells' opposite facets, the centre of its
// neighbours on its line, surface or block, halfway to each, and short steps
// up the slope of its worst cell) when that raises its worst cell; every
// cell stays positively oriented (exact orientation of tetrahedra and of
// pyramids' corner tetrahedra), and no pyramid falls below 0.3 unless it was
// already. With `max_non_orthogonality` (degrees; 0: no limit), a facet of
// the vertex's cells leaning further than that from the line joining its
// two cells' centres (non_orthogonality) counts as a cell below
// `max_quality`, the lower the further it leans. Unique vertices are taken
// in index order, three times.
OSTRA_HYBRID_API void smooth_free_vertices(const BRep& model, BRepBuilder& builder,
                                           double max_quality,
                                           const ReferenceGeometry* reference = nullptr,
                                           double max_non_orthogonality = 0);

}  // namespace ostra::internal
