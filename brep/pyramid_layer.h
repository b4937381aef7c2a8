#pragma once

#include "common/export.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Closes the transitions between hexahedra and tetrahedra of every block of
// `model` (meshes HybridSolid3D, std::bad_cast otherwise): each hexahedron
// with a facet against tetrahedra is replaced by elements around a new vertex
// at its barycentre, two tetrahedra on each such facet (on the diagonal the
// neighbouring triangles use) and a pyramid on each other facet. Each new
// vertex gets a unique vertex of its own. Hexahedra are split in index order,
// so the same model gives the same result.
OSTRA_HYBRID_API void build_pyramid_layer(const BRep& model, BRepBuilder& builder);

// The same on a lone hybrid solid; no unique vertices are involved.
OSTRA_HYBRID_API void build_pyramid_layer(HybridSolid<3>& solid);

}  // namespace ostra::internal
