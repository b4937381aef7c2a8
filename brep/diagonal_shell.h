#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/mesh/hybrid_solid.h"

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

// The tetrahedra around a covered facet's diagonal retiled as a pyramid on
// the facet, apex on one of their vertices, and tetrahedra fanned around it.
// The region and its outer triangles stay the same, so the mesh stays
// conforming, and the hexahedron behind the facet now meets a quadrangle.
struct ShellRetiling {
    std::vector<index_t> removed_tetrahedra;
    std::array<index_t, 5> pyramid;
    std::vector<std::array<index_t, 4>> tetrahedra;
    // The smallest scaled Jacobian of the pyramid's base corners.
    double pyramid_quality;
};

// The retiling of the tetrahedra around `facet`'s diagonal whose pyramid has
// the best smallest corner, among those whose every element is positively
// oriented (exactly); none when the diagonal's shell is not made of
// tetrahedra only or no apex gives a valid retiling.
std::optional<ShellRetiling> retile_diagonal_shell(const HybridSolid<3>& solid,
                                                   const CoveredFacet& facet);

}  // namespace ostra::internal
