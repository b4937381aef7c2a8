#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra::internal {

// A quadrangle facet of a hexahedron that tetrahedra cover on its other side,
// its vertices (f0, f1, f2, f3) as the hexahedron lists them and rotated so
// that the tetrahedra's triangles meet along the diagonal f0-f2: they list
// (f0, f2, f1) and (f0, f3, f2).
struct CoveredFacet {
    std::array<index_t, 4> vertices;
    // The tetrahedra holding (f0, f2, f1) and (f0, f3, f2).
    index_t first_tetrahedron;
    index_t last_tetrahedron;
};

// Below this a new tetrahedron counts as a sliver (1 for a regular one, see
// tetrahedron_quality).
inline constexpr double MIN_RETILED_TETRAHEDRON_QUALITY = 0.01;

// Heights of a new apex above the facet, in facet edge lengths, tallest
// first: a square-based pyramid of height 0.5 has corners of 0.58, one of
// height 0.15 corners of 0.21, one of height 0.07 corners of 0.099.
inline constexpr std::array<double, 10> NEW_APEX_HEIGHTS{1.0, 0.8, 0.6,  0.5, 0.4,
                                                         0.3, 0.2, 0.15, 0.1, 0.07};

// Stands in a retiling's elements for the vertex it adds.
inline constexpr index_t NEW_APEX = NO_ID;

// The tetrahedra around a covered facet's diagonal retiled as a pyramid on
// the facet and tetrahedra. The region and its outer triangles stay the
// same, so the mesh stays conforming, and the hexahedron behind the facet now
// meets a quadrangle.
struct ShellRetiling {
    std::vector<index_t> removed_tetrahedra;
    std::array<index_t, 5> pyramid;
    std::vector<std::array<index_t, 4>> tetrahedra;
    // Where the pyramid's apex goes when it is a new vertex (NEW_APEX in the
    // elements) or a vertex of the removed tetrahedra that moves; none when
    // the apex is one of the tetrahedra's vertices and stays.
    std::optional<Point<3>> new_apex;
    // The smallest scaled Jacobian of the pyramid's base corners.
    double pyramid_quality{0};
};

// The tetrahedra around a covered facet's diagonal f0-f2 and the ring of
// their other vertices, from f1 to f3: tetrahedron i holds f0, f2 and ring
// vertices i and i + 1. None when other cells share the diagonal's edge, or
// the fan does not run from the facet's first tetrahedron to its last.
std::optional<detail::EdgeFan> diagonal_shell(const HybridSolid<3>& solid,
                                              const CoveredFacet& facet);

// The shell retiled with its pyramid's apex on ring vertex `apex` (neither
// end of the ring); the ring triangles on either side of it fanned from the
// ring's ends, each joined to both diagonal ends. Unrated.
ShellRetiling retiling_on_ring(const CoveredFacet& facet, const detail::EdgeFan& shell,
                               std::size_t apex);

// A retiling's pyramid's smallest corner (scaled Jacobian), and the smallest
// of that and its tetrahedra's quality.
struct RetilingRating {
    double pyramid;
    double overall;
};

// None when an element of the retiling is not positively oriented (exactly)
// or a tetrahedron is a sliver.
std::optional<RetilingRating> rate_retiling(const HybridSolid<3>& solid,
                                            const ShellRetiling& retiling);

// The point `height` facet edge lengths in front of the facet's centre, on
// the tetrahedra's side; none when the facet is flat.
std::optional<Point<3>> apex_in_front(const HybridSolid<3>& solid,
                                      const CoveredFacet& facet, double height);

// Where a retiling of a shell may put its pyramid's apex.
enum class ShellApexes {
    // On a ring vertex that no hexahedron holds, else on a new vertex in
    // front of the facet.
    away_from_hexahedra,
    // On a ring vertex of a hexahedron: the pyramid could then have a side on
    // that hexahedron's facet, which could not be closed in turn.
    on_hexahedra,
    // The first of the two that gives a retiling.
    any
};

// The retiling of the tetrahedra around `facet`'s diagonal, every element
// positively oriented (exactly) and no tetrahedron flatter than a sliver:
// with the apex on one of the tetrahedra's vertices, the others fanned
// around it, when such a pyramid reaches `min_pyramid_quality`; otherwise
// with the apex a new vertex in front of the facet joined to each outer
// triangle, when that pyramid does. None when the diagonal's shell is not
// made of tetrahedra only or no allowed apex reaches the quality.
std::optional<ShellRetiling> retile_diagonal_shell(const HybridSolid<3>& solid,
                                                   const CoveredFacet& facet,
                                                   double min_pyramid_quality,
                                                   ShellApexes apexes);

// Replaces the retiling's tetrahedra by its elements at once, with the
// adjacencies around them, so that later retilings walk the mesh as it now
// stands. The removed tetrahedra are deactivated and flagged in `to_delete`,
// which grows to the new number of polyhedra.
void apply_retiling(const HybridSolid<3>& solid, HybridSolidBuilder<3>& builder,
                    const ShellRetiling& retiling, std::vector<bool>& to_delete);

}  // namespace ostra::internal
