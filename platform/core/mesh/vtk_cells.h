#pragma once

#include <array>
#include <cstdint>

#include "platform/core/mesh/cell_descriptor.h"

namespace ostra::vtk {

// VTK's cell type codes for what our meshes hold.
inline constexpr std::uint8_t VERTEX = 1;
inline constexpr std::uint8_t LINE = 3;
inline constexpr std::uint8_t TRIANGLE = 5;
inline constexpr std::uint8_t POLYGON = 7;
inline constexpr std::uint8_t QUAD = 9;
inline constexpr std::uint8_t TETRA = 10;
inline constexpr std::uint8_t HEXAHEDRON = 12;
inline constexpr std::uint8_t WEDGE = 13;
inline constexpr std::uint8_t PYRAMID = 14;

struct SolidCell {
    std::uint8_t type;
    // Position in VTK's order -> our local vertex: VTK's wedge has its first
    // triangle the other way round.
    std::array<local_index_t, 8> local_vertices;
};

// Indexed by CellType; the writer and the reader of .vtu files share it, so
// that what one writes the other reads back.
inline constexpr std::array<SolidCell, 4> SOLID_CELLS{
    {{TETRA, {0, 1, 2, 3}},
     {PYRAMID, {0, 1, 2, 3, 4}},
     {WEDGE, {0, 2, 1, 3, 5, 4}},
     {HEXAHEDRON, {0, 1, 2, 3, 4, 5, 6, 7}}}};

}  // namespace ostra::vtk
