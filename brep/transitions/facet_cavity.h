#pragma once

#include <array>
#include <functional>
#include <optional>

#include "brep/transitions/diagonal_shell.h"
#include "common/export.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra::internal {

// What a retiling must not remove from the solid: edges of lines and
// triangles of surfaces that run through it, and vertices that other
// components share. Empty tests keep nothing (a lone solid).
struct KeptFeatures {
    std::function<bool(index_t, index_t)> edge{};
    std::function<bool(const std::array<index_t, 3>&)> triangle{};
    std::function<bool(index_t)> vertex{};
};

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
