#pragma once

#include <array>
#include <cstdint>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Whether a tetrahedral box model gets a line inside its first block.
enum class BoxInternalLine : std::uint8_t {
    none,
    // A line along z through the grid column at the middle of the first
    // block's x and y cell ranges (rounded down), from the first to the last
    // interior grid level, bounded by two corners; the line and its corners
    // lie inside the first block. Needs at least 2, 2 and 3 cells per block
    // along x, y and z.
    along_z
};

struct TetrahedralBoxModelOptions {
    // Cubic cells per block along x, y and z (each at least 1).
    std::array<index_t, 3> block_cells{2, 2, 2};
    // Blocks side by side along x (at least 1); neighbours share the surface
    // between them.
    index_t nb_blocks{1};
    double cell_size{1.};
    BoxInternalLine internal_line{BoxInternalLine::none};
};

// A box model meshed on a regular grid from the origin, for tests and
// benchmarks. Each cell is split into the six tetrahedra that share its
// diagonal from its lowest to its highest corner (conforming across cells,
// all positively oriented), so every square of a surface is split along its
// diagonal from its lowest to its highest corner too.
//
// Components, in this order: corners at the four box edges' ends on each
// x-plane between blocks (and the box's ends), x by x; lines along x for each
// block and its four box edges, then the lines along y and z on each
// x-plane; surfaces on each x-plane, then the four sides of each block;
// blocks along x. Every line is bounded by its two end corners, every surface
// by its four lines, every block by its six surfaces. Surfaces are oriented
// toward increasing x, y or z.
//
// One unique vertex per grid point, numbered x fastest, then y, then z:
// i + (nx + 1) * (j + (ny + 1) * k) over the whole box's grid (nx the total
// number of cells along x); each component's mesh holds the grid points it
// covers, in that order, each bound to its unique vertex.
//
// Throws OpenOstraException for options outside the stated ranges.
OPENOSTRA_API BRep
create_tetrahedral_box_model(const TetrahedralBoxModelOptions& options);

}  // namespace ostra
