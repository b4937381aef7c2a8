#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Merges the pairs of pyramids that stand back to back on one quadrangle
// inside a block (meshes HybridSolid3D) into four tetrahedra around the edge
// joining their apexes, when each of them is positively oriented (exact
// orientation) and of at least `min_quality` (tetrahedron_quality). Such a
// pair is left where the pyramid layer closed two hexahedra that it then
// split: the quadrangle is no facet of any hexahedron any more, yet it holds
// its four edges in place, and a vertex lying near one of them (where the
// hexahedra met at a flat angle) makes slivers that no flip or retiling
// reaches. Merged, the edges are free for them. Quadrangles on a surface
// stay. Pairs are taken in index order: deterministic. Returns the number
// of pairs merged.
OSTRA_HYBRID_API index_t merge_pyramid_pairs(const BRep& model, BRepBuilder& builder,
                                             double min_quality);

}  // namespace ostra::internal
