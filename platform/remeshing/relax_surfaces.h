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
// As above, looking first only at the vertices marked in `near` (one entry
// per unique vertex) and at the triangles around them, then further as the
// relaxation changes more.
OPENOSTRA_API RelaxationStatistics relax_surfaces(const BRep& model,
                                                  BRepGeometricModifier& modifier,
                                                  const SurfaceRelaxerOptions<3>& options,
                                                  const std::vector<bool>& near);
// As above, looking only at the vertices whose star changed since the
// surfaces were last relaxed through `changes` with the same kind of swaps
// (between coplanar triangles only, or across curved parts too), and at the
// triangles around them, and further as the relaxation changes more.
OPENOSTRA_API RelaxationStatistics relax_surfaces(const BRep& model,
                                                  BRepGeometricModifier& modifier,
                                                  const SurfaceRelaxerOptions<3>& options,
                                                  detail::StarChanges& changes);

}  // namespace ostra
