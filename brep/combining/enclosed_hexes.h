#pragma once

#include "brep/combining/brep_combining_data.h"
#include "common/export.h"

namespace ostra::internal {

// Element hexahedra the block combining missed, in groups of neighbours
// (sharing facets, at most `max_group_size`), whose tetrahedra are enclosed
// by the group's outer facets as they stand in the block mesh: a built
// hexahedron's quadrangle or two triangles of tetrahedra. The tetrahedra
// inside are replaced by the group's hexahedra wholesale, whatever edges
// and facets they use inside: where a free vertex straddles the facet
// between two of them, no flip or collapse can make that facet, yet the two
// together are whole.
//
// Only groups whose outer facets with their four corners on the model's
// lines and surfaces are surface quadrangles, with no surface inside, free
// vertices only inside, and whose hexahedra all reach `min_scaled_jacobian`
// are built. Needs
// build_blocks_hexes done. Returns the number of hexahedra built.
OSTRA_HYBRID_API index_t build_enclosed_hexes(BRepCombiningData& data,
                                              index_t max_group_size,
                                              double min_scaled_jacobian);

}  // namespace ostra::internal
