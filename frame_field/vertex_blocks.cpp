/*
 * Tags each hexahedron vertex with the blocks of every hexahedron around it, so a vertex that
 * hexahedra of two blocks share ends up with both; the attribute is returned to the caller, which
 * may read it and later delete it.
 */
#include "frame_field/vertex_blocks.h"

namespace ostra::detail {

std::shared_ptr<VariableAttribute<BlockSet>> fill_vertex_blocks(HexSet& set) {
    const auto& hexes = *set.hexes;
    auto blocks = hexes.vertex_attribute_manager().find_or_create_attribute<VariableAttribute, BlockSet>(
        vertex_blocks_attribute_name, BlockSet{});
    for (index_t h = 0; h < hexes.nb_polyhedra(); ++h) {
        const auto& block = set.hex_blocks.in_to_out(h).front();
        for (const auto vertex : hexes.polyhedron_vertices(h)) {
            blocks->modify_value(vertex, [&block](BlockSet& set_of_vertex) {
                set_of_vertex.insert(block);
            });
        }
    }
    return blocks;
}

}  // namespace ostra::detail
