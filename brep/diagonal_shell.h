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
    // elements); none when the apex is one of the tetrahedra's vertices.
    std::optional<Point<3>> new_apex;
    // The smallest scaled Jacobian of the pyramid's base corners.
    double pyramid_quality;
};

// The retiling of the tetrahedra around `facet`'s diagonal, every element
// positively oriented (exactly) and no tetrahedron flatter than a sliver:
// with the apex on one of the tetrahedra's vertices, the others fanned
// around it, when such a pyramid reaches `min_pyramid_quality`; otherwise
// with the apex a new vertex in front of the facet joined to each outer
// triangle, when that pyramid does. None when the diagonal's shell is not
// made of tetrahedra only or neither way reaches the quality.
std::optional<ShellRetiling> retile_diagonal_shell(const HybridSolid<3>& solid,
                                                   const CoveredFacet& facet,
                                                   double min_pyramid_quality);

}  // namespace ostra::internal
