#include "apps/hex_elements.h"

#include "apps/working_directory.h"
#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/basic/timer.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {

ExtractedElements compute_hex_elements(BRep& brep, double target_size,
                                       std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    const WorkingDirectory scratch;
    const Timer timer;
    auto elements = internal::compute_elements(brep, ConstantMetric<3>{target_size});
    index_t nb_hexahedra = 0;
    for (const auto& block : elements.brep.blocks())
        nb_hexahedra += block.mesh().nb_polyhedra();
    progress << "Extracted " << nb_hexahedra << " hexahedra in " << timer.duration()
             << std::endl;
    return elements;
}

}  // namespace ostra
