#pragma once

#include "platform/core/mesh/edged_curve.h"
#include "platform/core/model/line.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// The edge ends at `vertex` of the line's mesh, in the mesh's order, without
// the edges a split replaced: those stay linked to their vertices until the
// modifier's clean(), and a walk along the line must not step onto them.
EdgesAroundVertex active_edges_around_vertex(const BRepGeometricModifier& modifier,
                                             const Line3D& line, index_t vertex);

// The other end of the edge.
inline EdgeVertex opposite_edge_vertex(const EdgeVertex& edge_vertex) {
    return {edge_vertex.edge, static_cast<local_index_t>(1 - edge_vertex.vertex_id)};
}

}  // namespace ostra::internal
