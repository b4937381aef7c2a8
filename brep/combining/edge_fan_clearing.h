#pragma once

#include <array>
#include <vector>

#include "common/export.h"
#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// A surface edge p-q between triangles (p, q, r) and (q, p, s) whose swap
// the blocks cannot follow: the vertices inside the blocks around it are
// what stands in the way. `corners` are the unique vertices p, q, r, s.

// The vertices around the edge corners[0]-corners[1] that only a block holds
// and that stand for no element vertex (outputs of `element_vertices`), in
// the blocks' order and then around the edge.
OSTRA_HYBRID_API std::vector<index_t> free_fan_vertices(
    const BRep& model, const BijectiveMapping<index_t, index_t>& element_vertices,
    const std::array<index_t, 4>& corners);

// The vertices around the edge corners[0]-corners[1] that lie on one
// surface (held by it and blocks only) and stand for no element vertex, in
// the blocks' order and then around the edge.
OSTRA_HYBRID_API std::vector<index_t> surface_fan_vertices(
    const BRep& model, const BijectiveMapping<index_t, index_t>& element_vertices,
    const std::array<index_t, 4>& corners);

// Moves one of those vertices deeper into its block, where the swap of
// `edge` becomes valid: a vertex just under a curved surface can sit between
// the old and the new triangles. The targets lie under the middle of the new
// diagonal r-s, along the quadrangle's normal turned towards the block, and
// halfway there; a move that does not free the swap is undone. Returns
// whether the swap is now valid.
OSTRA_HYBRID_API bool relocate_fan_vertex(
    BRepGeometricModifier& modifier,
    const BijectiveMapping<index_t, index_t>& element_vertices, const Surface3D& surface,
    const PolygonEdge& edge, const std::array<index_t, 4>& corners);

}  // namespace ostra::internal
