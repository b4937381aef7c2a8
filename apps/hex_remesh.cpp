#include "apps/hex_remesh.h"

#include "apps/working_directory.h"
#include "brep/hex_dominant_remesh.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/basic/timer.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {

void hex_remesh(BRep& brep, double target_size,
                const std::optional<std::filesystem::path>& snapshots,
                std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    const WorkingDirectory folder{snapshots};
    const Timer timer;
    hex_dominant_remesh(brep, ConstantMetric<3>{target_size});
    index_t nb_polyhedra = 0;
    for (const auto& block : brep.blocks()) nb_polyhedra += block.mesh().nb_polyhedra();
    progress << "Remeshed into " << nb_polyhedra << " polyhedra, "
             << brep.nb_unique_vertices() << " unique vertices in " << timer.duration()
             << std::endl;
}

}  // namespace ostra
