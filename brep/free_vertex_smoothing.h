#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Moves the free vertices of the model's blocks (meshes HybridSolid3D):
// those of tetrahedra and pyramids only, held by no hexahedron, no corner,
// no line, and by at most one surface whose triangles around them lie in
// one plane (a vertex there slides in that plane, so no block changes
// volume). A vertex whose worst cell is below `max_quality` (tetrahedra:
// tetrahedron_quality; pyramids: their base corners' scaled Jacobian,
// scaled so that a pyramid as high as half its base diagonal rates 1) goes
// to the best of a few positions (the mean of its ideal apexes over its
// cells' opposite facets, the centre of its neighbours, halfway to each)
// when that raises its worst cell; every cell stays positively oriented
// (exact orientation of tetrahedra and of pyramids' corner tetrahedra), and
// no pyramid falls below 0.3 unless it was already. Unique vertices are
// taken in index order, three times.
OSTRA_HYBRID_API void smooth_free_vertices(const BRep& model, BRepBuilder& builder,
                                           double max_quality);

}  // namespace ostra::internal
