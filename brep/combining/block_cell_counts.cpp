/*
 * Sums, over every block of the model, how many polyhedra its mesh holds of each cell type, with
 * each type's numeric value used as its slot.
 */
#include "brep/combining/block_cell_counts.h"

#include "platform/core/mesh/solid_mesh.h"

namespace ostra::internal {

std::array<index_t, 4> count_block_cells(const BRep& model) {
    // Zero-initialised, so a model with no blocks or polyhedra gives four zeros.
    std::array<index_t, 4> counts{};
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        // The type's value indexes the array directly, so it must be below four.
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron)
            ++counts[static_cast<std::size_t>(mesh.polyhedron_type(polyhedron))];
    }
    return counts;
}

}  // namespace ostra::internal
