#pragma once

#include "platform/core/basic/common.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Gives each vertex that a retiling added to `block`'s mesh (those from
// `first_new_vertex` on) a unique vertex of its own, in vertex order.
void bind_new_block_vertices(BRepBuilder& builder, const Block3D& block,
                             index_t first_new_vertex);

}  // namespace ostra::internal
