#include "apps/hex_remesh.h"

#include "analysis/figure_text.h"
#include "brep/scratch_directory.h"
#include "brep/hex_dominant_remesh.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/basic/timer.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {

void hex_remesh(BRep& brep, double target_size, const HexRemeshOptions& options,
                std::ostream& progress) {
    OstraHybridBRepLibrary::initialize();
    const ScratchDirectory scratch{options.snapshots};
    const Timer timer;
    const ConstantMetric<3> metric{target_size};
    if (options.following_attribute) {
        hex_dominant_remesh_following_attribute(brep, metric,
                                                *options.following_attribute,
                                                options.remesh);
    } else {
        hex_dominant_remesh(brep, metric, options.remesh);
    }
    progress << "Remeshed in " << seconds_text(timer.elapsed_seconds()) << std::endl;
    if (options.snapshots)
        progress << "Snapshots kept in " << scratch.path().string() << '\n';
}

}  // namespace ostra
