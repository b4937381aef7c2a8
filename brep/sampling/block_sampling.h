#pragma once

#include "brep/sampling/hybrid_sampling_data.h"
#include "common/export.h"

namespace ostra::internal {

// Remeshes every block of the sampled model: first a vertex at every vertex
// of its element-model block (inserted in the tetrahedron hosting it, or found
// among the vertices an earlier sampler mapped), recorded in the data's
// mapping; then an advancing front fills the rest by the metric, seeded with
// the block's tagged vertices and the element hexahedra's centres, starting
// from the block's border and the border facets of the element hexahedra.
// Points no tetrahedron takes are dropped. Every vertex placed is tagged.
// Needs the surfaces sampled.
// Throws std::out_of_range for a block without element block or host
// mapping, and std::bad_cast for a block that is not tetrahedral.
OSTRA_HYBRID_API void sample_blocks(HybridSamplingData<BRep>& data);

}  // namespace ostra::internal
