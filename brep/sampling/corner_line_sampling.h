#pragma once

#include "brep/sampling/hybrid_sampling_data.h"
#include "common/export.h"

namespace ostra::internal {

// Lets the remeshing library sample the corners (it keeps and tags their
// vertices), then maps the vertex of every element-model corner that has one
// to the vertex of the model corner it stands for.
// Throws std::out_of_range for an element corner without a model corner.
OSTRA_HYBRID_API void sample_corners(HybridSamplingData<BRep>& data);

// Remeshes every line of the sampled model: first a vertex at every vertex of
// its element-model line (inserted in the edge hosting it, or found among the
// vertices an earlier sampler mapped), recorded in the data's mapping; then
// the stretches between tagged vertices that no element edge joins are
// sampled by the metric. Every vertex placed is tagged. Needs the line ends
// tagged (sample_corners does it).
// Throws std::out_of_range for a line without element line or host mapping,
// and OstraHybridBRepException (code 1, "[LineSampler:part_extremity] Cannot
// find next vertex") when a stretch from a tagged vertex ends at an untagged
// vertex with no further edge.
OSTRA_HYBRID_API void sample_lines(HybridSamplingData<BRep>& data);

}  // namespace ostra::internal
