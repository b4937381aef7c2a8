/*
 * Drops the block mesh vertices left without polyhedra, then the unique vertices that lost their
 * last component mesh vertex through that.
 */
#include "brep/combining/isolated_vertex_removal.h"

#include <vector>

#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/solid_mesh_builder.h"

namespace ostra::internal {

void remove_isolated_block_vertices(const BRep& model, BRepBuilder& builder) {
    // This snapshot is taken before the deletion, so that the later comparison can tell the
    // vertices it unbinds from those that never had a component vertex.
    std::vector<bool> was_bound(model.nb_unique_vertices());
    for (index_t u = 0; u < was_bound.size(); ++u)
        was_bound[u] = !model.component_mesh_vertices(u).empty();
    for (const auto& block : model.blocks()) {
        auto& mesh = builder.modifiable_block(block.id()).modifiable_mesh();
        create_builder(mesh)->delete_isolated_vertices();
    }
    std::vector<bool> to_delete(was_bound.size());
    bool any = false;
    for (index_t u = 0; u < to_delete.size(); ++u) {
        // Only unique vertices that were bound before and are unbound now are deleted; one with no
        // component vertex from the start stays.
        to_delete[u] = was_bound[u] && model.component_mesh_vertices(u).empty();
        any = any || to_delete[u];
    }
    // Skipped when nothing qualifies, so the builder is not asked for an all-false deletion.
    if (any) builder.delete_unique_vertices(to_delete);
}

}  // namespace ostra::internal
