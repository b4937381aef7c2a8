#pragma once

#include <absl/functional/function_ref.h>

#include <vector>

#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {

// Applies a planned flip to a block mesh: its old tetrahedra are deactivated
// and marked in `to_delete` (deleted together at the end, so that indices
// hold meanwhile; one entry per polyhedron, grown with the new ones), its
// new ones created and linked to their neighbours.
void replace_tetrahedra(HybridSolidBuilder<3>& builder,
                        const detail::TetrahedraReplacement& replacement,
                        std::vector<bool>& to_delete);

// Calls `visit` on each active tetrahedron of the mesh in index order,
// `nb_passes` times (a pass sees the tetrahedra of the passes before it),
// with the marks replace_tetrahedra takes; the tetrahedra replaced are
// deleted at the end.
void visit_tetrahedra(const HybridSolid<3>& solid, HybridSolidBuilder<3>& builder,
                      int nb_passes,
                      absl::FunctionRef<void(index_t, std::vector<bool>&)> visit);

}  // namespace ostra::internal
