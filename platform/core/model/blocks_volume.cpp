/*
 * Sums the volume of every polyhedron of every block, walking blocks and polyhedra in stored
 * order.
 */
#include "platform/core/model/blocks_volume.h"

namespace ostra {

double blocks_volume(const BRep& model) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        for (index_t p = 0; p < block.mesh().nb_polyhedra(); ++p)
            volume += block.mesh().polyhedron_volume(p);
    }
    return volume;
}

}  // namespace ostra
