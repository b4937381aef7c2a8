#include "brep/remesh_from_elements.h"

#include "platform/core/model/io/native_brep_file.h"

namespace ostra {

void remesh_from_elements(BRep& /*model*/, const Metric<3>& /*metric*/,
                          const ExtractedElements& elements) {
    save_brep(elements.brep, "param.vx_brep");
}

}  // namespace ostra
