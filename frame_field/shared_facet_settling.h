#pragma once

#include "common/export.h"
#include "frame_field/hex_set.h"

namespace ostra::detail {

// Leaves each facet of the hexahedra to at most one hexahedron on each side.
// The filters judge pairs of hexahedra by crossing facets; two hexahedra on
// the same side of a facet they share cross no facet of each other, yet they
// overlap, and with a third hexahedron on the other side the facet belongs to
// three cells: no mesh holds that. On each side the hexahedron with the
// largest smallest corner scaled Jacobian stays. Returns how many went.
OSTRA_HYBRID_API index_t settle_shared_facets(HexSet& set);

}  // namespace ostra::detail
