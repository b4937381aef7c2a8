#include "apps/hex_elements.h"

#include <optional>

#include "analysis/mesh_quality.h"
#include "apps/phase_display.h"
#include "brep/scratch_directory.h"
#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/basic/timer.h"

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
    display.reset();
    const auto hexahedra = mesh_quality(elements.brep);
    const double volume = mesh_quality(brep).volume;
    progress << "Extracted " << hexahedra.nb_polyhedra[static_cast<int>(CellType::hexahedron)]
             << " hexahedra in " << timer.duration() << ", covering "
             << hexahedra.volume << " of the model's volume " << volume << " ("
             << 100. * hexahedra.volume / volume << " %)" << std::endl;
    return elements;
}

}  // namespace ostra
