#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Removes the flat pyramids that stand on a hexahedron's facet in every block
// (meshes HybridSolid3D): a pyramid rated below `min_pyramid_quality`
// (pyramid_rating) costs its hexahedron, which is split around a new vertex
// at its barycentre into a pyramid on each facet, and the new pyramid on the
// flat one's base is merged with it into four tetrahedra around the edge
// joining their apexes. A hexahedron is split only when each of its merges
// gives four positively oriented tetrahedra (exact orientation) of quality
// `min_tetrahedron_quality` or more (tetrahedron_quality): a hexahedron
// splits for a better transition, never for a worse one. Each new vertex gets
// a unique vertex of its own. Hexahedra are taken in index order.
OSTRA_HYBRID_API void remove_flat_pyramids(const BRep& model, BRepBuilder& builder,
                                           double min_pyramid_quality,
                                           double min_tetrahedron_quality);

}  // namespace ostra::internal
