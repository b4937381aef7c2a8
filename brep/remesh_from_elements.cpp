/*
 * Runs the two remesh phases in order on a model and its extracted elements. The sampling phase
 * runs first, and its result (the unique-vertex mapping, the updated and renumbered records, and
 * the reference) is what the combining phase takes.
 */
#include "brep/remesh_from_elements.h"

#include "brep/combining/combining_phase.h"
#include "brep/sampling/sampling_phase.h"

namespace ostra {

// Default options for both phases and no callback between them.
void remesh_from_elements(BRep& model, const Metric<3>& metric,
                          const ExtractedElements& elements) {
    remesh_from_elements(model, metric, elements, internal::SamplingPhaseOptions{},
                         internal::CombiningPhaseOptions{});
}

void remesh_from_elements(BRep& model, const Metric<3>& metric,
                          const ExtractedElements& elements,
                          const internal::SamplingPhaseOptions& sampling,
                          const internal::CombiningPhaseOptions& combining,
                          const std::function<void()>& between_phases) {
    const auto sampled = internal::sampling_phase(model, metric, elements, sampling);
    // An exception from the callback propagates before the combining phase starts, leaving the
    // model as the sampling phase left it.
    if (between_phases) between_phases();
    internal::run_combining_phase(model, elements, sampled.unique_vertices_mapping,
                                  sampled.updated, sampled.renumbered, combining,
                                  sampled.reference.get());
}

}  // namespace ostra
