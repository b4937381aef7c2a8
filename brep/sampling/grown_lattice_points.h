#pragma once

#include <cstddef>
#include <vector>

#include "common/export.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/tetrahedral_solid.h"

namespace ostra::internal {

// A point to insert into a block, with the tetrahedron of the block's mesh
// that contains it.
struct HostedPoint {
    Point<3> point;
    index_t tetrahedron{NO_ID};
};

// Points grown from the element hexahedra, and the middles of the lattice
// edges that reach them: a front sampler seeded with those keeps its points
// out of the lattice's cells (a cell's centre is nearer than its edge to the
// middles of four of its edges).
struct GrownLattice {
    std::vector<HostedPoint> points;
    std::vector<Point<3>> edge_middles;
};

// The element hexahedra's lattice continued `layers` steps into the part of
// the block they leave empty: from each vertex of a free border facet of an
// element hexahedron, along the hexahedron's edge that leaves the facet,
// steps as long as that edge (and, where a vertex has two or three such
// directions, at an edge or corner of the hexahedra, their sums too), so
// that the tetrahedra there can later be combined into hexahedra. A point
// nearer than `clearance` times its step to the block's border, to an
// element vertex, to an element hexahedron's centre or to a point kept
// before it is dropped, and so is one outside `block_mesh`. Deterministic:
// in the order of the hexahedra, their facets and vertices.
OSTRA_HYBRID_API GrownLattice grown_lattice_points(
    const SolidMesh<3>& element_mesh, const TetrahedralSolid<3>& block_mesh,
    std::size_t layers, double clearance);

}  // namespace ostra::internal
