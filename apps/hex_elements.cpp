#include "apps/hex_elements.h"

#include <optional>

#include "apps/phase_display.h"
#include "apps/scratch_directory.h"
#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/basic/timer.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {
ExtractedElements compute_hex_elements(BRep& brep, double target_size,
                                       const internal::ElementOptions& options,
                                       std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    const ScratchDirectory scratch;
    const Timer timer;
    std::optional<PhaseDisplay> display{std::in_place};
    auto elements =
        internal::compute_elements(brep, ConstantMetric<3>{target_size}, options);
    index_t nb_hexahedra = 0;
    for (const auto& block : elements.brep.blocks())
        nb_hexahedra += block.mesh().nb_polyhedra();
    display.reset();
    progress << "Extracted " << nb_hexahedra << " hexahedra in " << timer.duration()
             << std::endl;
    return elements;
}

}  // namespace ostra
