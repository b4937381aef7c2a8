#pragma once

#include "platform/core/basic/export.h"
#include "platform/remeshing/relax_blocks.h"
#include "platform/remeshing/surface_relaxer_options.h"

namespace ostra {

// Improves the triangles of every surface: each surface vertex (and, under
// the options, each line vertex) moves along its surface (line) towards the
// position that maximises the worst quality of the triangles and tetrahedra
// around it, and surface edges are swapped where the options allow and that
// helps. Nothing is ever inverted or folded; corners never move.
OPENOSTRA_API RelaxationStatistics
relax_surfaces(const BRep& model, BRepGeometricModifier& modifier,
               const SurfaceRelaxerOptions<3>& options);

}  // namespace ostra
