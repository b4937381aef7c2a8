#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/remeshing/star_changes.h"

namespace ostra {

struct RelaxationStatistics {
    index_t nb_moves{0};
    index_t nb_swaps{0};
    // Edge splits and collapses (only where the relaxation adapts lengths).
    index_t nb_splits{0};
    index_t nb_collapses{0};
    // Lowest inradius-to-circumradius ratio of the relaxed elements, before
    // and after (1 for a regular element).
    double worst_quality_before{1.};
    double worst_quality_after{1.};
};

// Improves the tetrahedra of every block: each vertex inside a block moves
// towards the position that maximises the worst quality of the tetrahedra
// around it, and block edges are swapped where that raises the worst quality
// around them, in a bounded number of sweeps. No element is ever inverted or
// flattened (exact orientation); vertices on surfaces, lines or corners do
// not move.
OPENOSTRA_API RelaxationStatistics relax_blocks(const BRep& model,
                                                BRepGeometricModifier& modifier);
// As above, looking first only at the vertices marked in `near` (one entry
// per unique vertex) and at the tetrahedra around them, then further as the
// relaxation changes more.
OPENOSTRA_API RelaxationStatistics relax_blocks(const BRep& model,
                                                BRepGeometricModifier& modifier,
                                                const std::vector<bool>& near);
// As above, looking only at the vertices whose star changed since the blocks
// were last relaxed through `changes` (and at the tetrahedra around them,
// and further as the relaxation changes more): for relaxations that run in
// rounds, where most of the model is already relaxed.
OPENOSTRA_API RelaxationStatistics relax_blocks(const BRep& model,
                                                BRepGeometricModifier& modifier,
                                                detail::StarChanges& changes);

}  // namespace ostra
