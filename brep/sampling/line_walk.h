#pragma once

#include "platform/core/mesh/mesh_element_indices.h"

namespace ostra::internal {

// The other end of the edge: the next step of a walk along a line.
inline EdgeVertex opposite_edge_vertex(const EdgeVertex& edge_vertex) {
    return {edge_vertex.edge, static_cast<local_index_t>(1 - edge_vertex.vertex_id)};
}

}  // namespace ostra::internal
