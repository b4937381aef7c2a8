#pragma once

#include "platform/core/basic/common.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Gives each vertex that a retiling added to `block`'s mesh (those from
// `first_new_vertex` on) a unique vertex of its own, in vertex order.
void bind_new_block_vertices(BRepBuilder& builder, const Block3D& block,
                             index_t first_new_vertex);

// Runs `retile(block, solid, solid_builder)` on each block's hybrid solid
// (std::bad_cast for another mesh), in the model's order, then binds the
// vertices it added: the transitions retile the blocks one by one.
template <typename Retile>
void retile_block_solids(const BRep& model, BRepBuilder& builder, Retile&& retile) {
    for (const auto& block : model.blocks()) {
        auto& solid = dynamic_cast<HybridSolid<3>&>(
            builder.modifiable_block(block.id()).modifiable_mesh());
        const auto nb_vertices = solid.nb_vertices();
        retile(block, solid, *HybridSolidBuilder<3>::create(solid));
        bind_new_block_vertices(builder, block, nb_vertices);
    }
}

}  // namespace ostra::internal
