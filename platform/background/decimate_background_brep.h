#pragma once

#include "platform/background/background_brep_all_non_macro_vertex.h"
#include "platform/background/background_brep_geometric_constraint_modifier.h"
#include "platform/core/basic/export.h"

namespace ostra {

struct DecimationStatistics {
    index_t nb_candidates{0};
    index_t nb_removed{0};
    index_t nb_passes{0};
};

// Removes every vertex the operator offers that the modifier can remove,
// shortest edges first, in passes over the remaining candidates until a pass
// removes nothing (at most a bounded number of passes). Removed vertices stay
// in the model, bound to nothing, until the modifier's clean().
OPENOSTRA_API DecimationStatistics
decimate_background_brep(BackgroundBRepGeometricConstraintModifier& modifier,
                         const BackgroundBRepAllNonMacroVertex& decimation_operator);

}  // namespace ostra
