#pragma once

#include <array>

#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/model/brep.h"

namespace ostra::internal {

// Polyhedra of all the model's blocks by CellType (tetrahedron, pyramid,
// prism, hexahedron): what a phase's report says it made or changed.
std::array<index_t, 4> count_block_cells(const BRep& model);

}  // namespace ostra::internal
