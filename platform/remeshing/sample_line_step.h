#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/basic/uuid.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/remeshing/line_remesher_output.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra::internal {

// Samples the stretch of a line between two vertices: `start` names the
// stretch's first edge at its start vertex, `end` its last edge at its far
// vertex; the stretch follows the active edges between them. Cuts it into
// n = max(1, round(metric length)) pieces of equal metric length and returns
// the n - 1 inner cut points, each on the edge that holds it. Reads the model
// only. Throws OpenOstraException when the walk from `start` does not reach
// `end` (a free end, a branching vertex, or an inactive edge on the way).
OPENOSTRA_API LineRemesherOutput<3> sample_line_step(SamplingData<BRep>& data,
                                                     const uuid& line,
                                                     const EdgeVertex& start,
                                                     const EdgeVertex& end);

}  // namespace ostra::internal
