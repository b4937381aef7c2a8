#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

struct FlatPyramidRemovalOptions {
    // Pyramids rated below this (pyramid_rating) are flat.
    double min_pyramid_quality{0.3};
    // No tetrahedron of a merge is of lower quality (tetrahedron_quality).
    double min_tetrahedron_quality{0.1};
    // The hexahedra split hold at most this share of their block's volume.
    double max_split_volume_share{1};
};

// Removes the flat pyramids that stand on a hexahedron's facet in every block
// (meshes HybridSolid3D): a flat pyramid costs its hexahedron, which is split
// around a new vertex at its barycentre into a pyramid on each facet, and the
// new pyramid on the flat one's base is merged with it into four tetrahedra
// around the edge joining their apexes. A hexahedron is split only when each
// of its merges gives four positively oriented tetrahedra (exact
// orientation) good enough, and its pyramids on the other facets can be cut
// by solvers against the cells beyond (fans_between_centres): a hexahedron
// splits for a better transition, never for a worse one. Hexahedra are taken by their
// worst flat pyramid, worst first (ties by index), while the volume budget lasts. Each
// new vertex gets a unique vertex of its own.
OSTRA_HYBRID_API void remove_flat_pyramids(const BRep& model, BRepBuilder& builder,
                                           const FlatPyramidRemovalOptions& options);

}  // namespace ostra::internal
