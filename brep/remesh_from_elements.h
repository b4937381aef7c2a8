#pragma once

#include "brep/combining/combining_phase.h"
#include "brep/sampling/sampling_phase.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/metric.h"

namespace ostra {

// Remeshes `model` in place along its extracted `elements`: the sampling
// phase, then the combining phase. `elements` must outlive the call.
void remesh_from_elements(BRep& model, const Metric<3>& metric,
                          const ExtractedElements& elements);
void remesh_from_elements(BRep& model, const Metric<3>& metric,
                          const ExtractedElements& elements,
                          const internal::SamplingPhaseOptions& sampling,
                          const internal::CombiningPhaseOptions& combining);

}  // namespace ostra
