#pragma once

#include <optional>

#include "brep/transitions/diagonal_shell.h"
#include "brep/transitions/tetrahedron_cavity.h"
#include "common/export.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra::internal {

// The tetrahedra in front of a covered facet retiled as a pyramid on the
// facet and tetrahedra joining its apex to every other triangle of their
// boundary. The region starts as the tetrahedra around the facet's diagonal
// and takes in, one by one, the tetrahedron behind each boundary triangle the
// apex would see flat or from behind, until the apex sees them all. The apex
// is a new vertex in front of the facet, or the one vertex the region
// swallows, moved there. None when no apex height gives a pyramid of
// `min_pyramid_quality` from a region that is a ball of tetrahedra that stays
// inside the solid and removes no kept feature.
OSTRA_HYBRID_API std::optional<ShellRetiling> retile_facet_cavity(
    const HybridSolid<3>& solid, const CoveredFacet& facet, double min_pyramid_quality,
    const KeptFeatures& kept);

}  // namespace ostra::internal
