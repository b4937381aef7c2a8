#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Removes the block mesh vertices that no polyhedron holds any more (a
// hexahedron built over tetrahedra drops the vertices inside it), then the
// unique vertices this leaves without any component mesh vertex. Unique
// vertices unbound before stay: they are the model's own. Without this the
// written model lists nodes that no element uses.
OSTRA_HYBRID_API void remove_isolated_block_vertices(const BRep& model,
                                                     BRepBuilder& builder);

}  // namespace ostra::internal
