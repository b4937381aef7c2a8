#pragma once

#include "brep/brep_combining_data.h"
#include "common/export.h"

namespace ostra::internal {

// Records in `data`, for every hexahedron of every element-model block, the
// eight corners of the model block that stand for it and the diagonal its
// tetrahedra use on each facet, recovering the hexahedron's inner edges and
// facets by flips (boundary facets come from the recorded quads). Needs
// combining_surfaces done and tetrahedral block meshes. Throws
// OstraHybridBRepException (code 1) for an element facet on several surfaces
// or quads, or an edge whose vertices stand for neither corner.
OSTRA_HYBRID_API void combining_blocks(BRepCombiningData& data);

// Replaces the tetrahedra filling each recorded hexahedron by the
// hexahedron. Needs data.clean(), data.convert_to_hybrid_storage() and
// build_surfaces_quads done.
OSTRA_HYBRID_API void build_blocks_hexes(BRepCombiningData& data);

}  // namespace ostra::internal
