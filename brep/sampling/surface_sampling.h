#pragma once

#include "brep/sampling/hybrid_sampling_data.h"
#include "common/export.h"

namespace ostra::internal {

// Remeshes every surface of the sampled model: first a vertex at every vertex
// of its element-model surface (inserted in the triangle hosting it, or found
// among the vertices an earlier sampler mapped), recorded in the data's
// mapping; then the remeshing library's surface sampler fills the rest by the
// metric, seeded with the surface's tagged vertices and the element
// quadrangles' centres, its front starting from the macro edges of the
// surface's lines and the border of the element quadrangles. Every vertex
// placed is tagged. Needs the lines sampled.
// Throws std::out_of_range for a surface without element surface or host
// mapping, std::bad_cast for a surface that is not triangulated, and
// RemeshingSurfaceException when a point fits none of its triangles.
OSTRA_HYBRID_API void sample_surfaces(HybridSamplingData<BRep>& data);

}  // namespace ostra::internal
