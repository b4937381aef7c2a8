#pragma once

#include <functional>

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
// As above; `between_phases`, when not empty, is called between the two
// phases, and what it throws ends the remesh there.
void remesh_from_elements(BRep& model, const Metric<3>& metric,
                          const ExtractedElements& elements,
                          const internal::SamplingPhaseOptions& sampling,
                          const internal::CombiningPhaseOptions& combining,
                          const std::function<void()>& between_phases = {});

}  // namespace ostra
