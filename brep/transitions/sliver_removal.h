#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Removes the worst tetrahedra of every block (meshes HybridSolid3D) by edge
// removal: for a tetrahedron of quality below `max_quality`
// (tetrahedron_quality), the tetrahedra around one of its edges become the
// best triangulation of the ring around it joined to the edge's ends
// (BlockFlips::plan_edge_removal), when the worst of them beats the worst
// replaced; failing that, it and a neighbouring tetrahedron become three
// around the edge joining their far vertices (2-3 flip), on the same
// condition. Rings that reach the block's border or another kind of cell,
// and edges and facets on a line or surface of the model, are left.
// Tetrahedra are taken in index order, twice.
OSTRA_HYBRID_API void remove_slivers(const BRep& model, BRepBuilder& builder,
                                     double max_quality);

}  // namespace ostra::internal
