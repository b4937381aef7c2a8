#include "apps/hex_elements.h"

#include "analysis/figure_text.h"
#include "analysis/mesh_quality.h"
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
    auto elements =
        internal::compute_elements(brep, ConstantMetric<3>{target_size}, options);
    const auto hexahedra = mesh_quality(elements.brep);
    const double volume = mesh_quality(brep).volume;
    progress << "Extracted " << hexahedra.nb_polyhedra[static_cast<int>(CellType::hexahedron)]
             << " hexahedra in " << seconds_text(timer.elapsed_seconds()) << ", covering "
             << percent_text(hexahedra.volume / volume) << " of the model's volume ("
             << figure_text(hexahedra.volume) << " of " << figure_text(volume) << ")"
             << std::endl;
    return elements;
}

}  // namespace ostra
