#pragma once

#include <optional>

#include "brep/transitions/diagonal_shell.h"
#include "brep/transitions/facet_cavity.h"
#include "common/export.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra::internal {

// The tetrahedra around a covered facet's diagonal retiled as a pyramid whose
// apex is one of their ring vertices moved towards a point in front of the
// facet. Where a thin wedge of tetrahedra lies between the facet and the
// cells beyond, the vertex over the facet is too low for a pyramid, and no
// new apex fits under it; the cells around that vertex often let it rise.
// Only a vertex inside the solid that no hexahedron holds and no kept
// feature needs moves, and only where every other cell around it stays
// positively oriented, no tetrahedron becomes a sliver and no pyramid drops
// below `min_pyramid_quality` (nor below what it had). None when no move
// gives a pyramid of `min_pyramid_quality`.
OSTRA_HYBRID_API std::optional<ShellRetiling> retile_with_moved_apex(
    const HybridSolid<3>& solid, const CoveredFacet& facet, double min_pyramid_quality,
    const KeptFeatures& kept);

}  // namespace ostra::internal
