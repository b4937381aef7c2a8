#pragma once

#include "platform/core/basic/export.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra {

// Corners keep their vertices: tags the unique vertex of every corner mesh
// vertex, so that later samplers walk between them and decimation keeps them.
OPENOSTRA_API void sample_corners(SamplingData<BRep>& data);

}  // namespace ostra
