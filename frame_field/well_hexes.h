#pragma once

#include <vector>

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "frame_field/hex_set.h"

namespace ostra::detail {

// Builds a column of hexahedra along every internal line of every block, from
// the line's first vertex on a corner, one hexahedron per line edge, walking
// until a vertex with fewer than two edges (or back to the start of a closed
// line, whose last hexahedron ends on the first square). Cross-sections are
// squares centred on the line, normal to it, with sides the metric's lengths
// along their axes; each hexahedron is mapped to the blocks of the hexahedron
// vertex nearest its barycenter (the line's block when the set had no
// hexahedron). Returns the
// indices of the new hexahedra in creation order.
OSTRA_HYBRID_API std::vector<index_t> add_well_hexes(const FrameField& field,
                                                     const Metric<3>& metric,
                                                     HexSet& set);

}  // namespace ostra::detail
