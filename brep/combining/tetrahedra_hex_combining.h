#pragma once

#include "common/export.h"
#include "platform/core/basic/common.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Where the element model leaves a region empty, the tetrahedra there can
// still hold hexahedra: groups of tetrahedra whose union is a hexahedron
// (its usual decompositions into five or six tetrahedra, with or without a
// flat one on a facet) are replaced by it. Runs on the tetrahedra of every
// block of `model` (HybridSolid3D meshes, std::bad_cast otherwise) once the
// element hexahedra are built, before the pyramid layer closes the new
// hexahedra's facets with the others'.
//
// A group is kept only when the hexahedron's smallest corner scaled
// Jacobian reaches `min_scaled_jacobian` (`min_scaled_jacobian_on_boundary`
// when a corner is on a line or surface, which later steps may move), and
// only when the mesh stays conforming: each facet lies against tetrahedra,
// is exactly a facet of a hexahedron (built before or chosen here), or is two
// triangles of a surface bounding this block only, which become a
// quadrangle. No line or surface may run inside the hexahedron or through
// its facets otherwise. Groups are chosen best first without sharing a
// tetrahedron (ties in vertex order), so the same model gives the same mesh.
// Returns the number of hexahedra built.
OSTRA_HYBRID_API index_t combine_tetrahedra_into_hexes(const BRep& model,
                                                       BRepBuilder& builder,
                                                       double min_scaled_jacobian,
                                                       double min_scaled_jacobian_on_boundary);

// The same on a lone hybrid solid: its border facets are refused as
// facets on a surface would be, unless they are a hexahedron's.
OSTRA_HYBRID_API index_t combine_tetrahedra_into_hexes(HybridSolid<3>& solid,
                                                       double min_scaled_jacobian);

}  // namespace ostra::internal
