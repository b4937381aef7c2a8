#pragma once

#include "brep/brep_combining_data.h"
#include "common/export.h"

namespace ostra::internal {

// Records in `data`, for every quadrangle of every element-model surface, the
// pair of triangles of the model surface that covers it, swapping triangle
// edges (never along lines) where a side of the quadrangle is not yet an
// edge. Quadrangles that cannot be covered are left out silently. Needs the
// unique-vertex mapping of `data` filled and triangulated surface meshes.
OSTRA_HYBRID_API void combining_surfaces(BRepCombiningData& data);

// Replaces the recorded triangles by quadrangles, adjacent to their
// neighbours. Needs data.clean() and data.convert_to_hybrid_storage() done.
OSTRA_HYBRID_API void build_surfaces_quads(BRepCombiningData& data);

}  // namespace ostra::internal
