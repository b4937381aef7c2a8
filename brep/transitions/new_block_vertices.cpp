/*
 * Gives the vertices that a retiling appended to a block mesh unique vertices of their own.
 */
#include "brep/transitions/new_block_vertices.h"

namespace ostra::internal {

void bind_new_block_vertices(BRepBuilder& builder, const Block3D& block,
                             index_t first_new_vertex) {
    // A first_new_vertex at or past the count binds nothing.
    const auto nb_vertices = block.mesh().nb_vertices();
    for (index_t vertex = first_new_vertex; vertex < nb_vertices; ++vertex) {
        builder.set_unique_vertex({block.component_id(), vertex},
                                  builder.create_unique_vertex());
    }
}

}  // namespace ostra::internal
