#pragma once

#include <array>
#include <vector>

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "frame_field/hex_set.h"

namespace ostra::detail {

// One hexahedron per unit cell of the parameterization's integer grid whose
// centre lies (within 0.05) in a tetrahedron's parameter chart, once the
// search from that tetrahedron, through facets the cell's parameter box
// touches and within its block, has located all eight corners (each within
// 0.05 of a tetrahedron in the start chart) and met no tetrahedron with a
// singular facet. Tetrahedra with a singular facet start no cell.
//
// Reads the solid's "Frame Parameterization at corners" and "Frame
// Parameterization Singularities" attributes (the parameterization must have
// made them). Each hexahedron gets eight vertices of its own at the located
// positions, in the cell's corner order (bottom quadrangle, then top), and is
// mapped to the block of its start tetrahedron.
// Throws the Point division error on a degenerate parameter-space triangle
// met while unfolding; std::bad_optional_access when a lookup that must
// succeed fails.
struct CellHexOptions {
    // Candidates whose centres lie closer than this share of a cell to a
    // cell already built are not built again.
    double same_cell_share{0.1};
    // A tetrahedron with a singular facet met by the search ends the cell
    // only when its facet reaches into the cell's parameter box shrunk by
    // this margin on every side (0: whenever the box touches it).
    double singular_margin{0.};
    // How far (in parameter units) outside the tetrahedra the search reaches
    // a corner may lie and still be placed, on the nearest point of the
    // closest one; at most 0.05 means within 0.05, at its own parameters.
    double corner_reach{0.05};
    // When positive, a cell that placed a corner from farther than 0.05 is
    // built only if each such corner lies on the boundary of its block and
    // every edge and face joining such corners keeps within this share of the
    // cell's mean edge length of that boundary: the cell then rests on a
    // planar or gently curved boundary instead of cutting a chord off a
    // curved one (the volume between them would be lost to the hexahedron's
    // flat face). 0: any placed corner is kept.
    double reach_chord_share{0.};
};
OSTRA_HYBRID_API HexSet build_cell_hexes(const FrameField& field,
                                         const CellHexOptions& options = {});

// Centres of the unit cells [x, x+1] × [y, y+1] × [z, z+1] within the integer
// box of the four parameter points whose centre lies in their tetrahedron or
// within 0.05 of it, x-major, then y, then z. None when a parameter is not
// finite or the box holds more than 1e9 cells (a broken parameterization).
OSTRA_HYBRID_API std::vector<Point<3>> cell_candidates(
    const std::array<Point<3>, 4>& corner_parameters);

}  // namespace ostra::detail
