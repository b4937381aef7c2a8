#include "brep/remesh_from_elements.h"

#include "brep/sampling_phase.h"

namespace ostra {

void remesh_from_elements(BRep& model, const Metric<3>& metric,
                          const ExtractedElements& elements) {
    internal::sampling_phase(model, metric, elements);
}

}  // namespace ostra
