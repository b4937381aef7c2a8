#pragma once

#include <ostream>

#include "platform/core/model/brep.h"

namespace ostra {

// Remeshes every component of a tetrahedral model isotropically at
// `target_size` in place (corners kept; lines, surfaces and blocks
// resampled; old vertices decimated; relaxed; cleaned), reporting each
// phase on the progress display, then the element counts, the share of edges within
// [0.7, 1.4] x the size and the tetrahedra's quality on `report`.
void tet_remesh(BRep& brep, double target_size, std::ostream& report);

}  // namespace ostra
