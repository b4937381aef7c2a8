/*
 * Narrows a line mesh's edge ends at a vertex to the edges the geometric modifier still counts as
 * active.
 */
#include "brep/line_walk.h"

#include <algorithm>

namespace ostra::internal {

EdgesAroundVertex active_edges_around_vertex(const BRepGeometricModifier& modifier,
                                             const Line3D& line, index_t vertex) {
    auto around = line.mesh().edges_around_vertex(vertex);
    // Erase-remove keeps the surviving ends in the mesh's own order, which a walk along the line
    // relies on.
    around.erase(std::remove_if(around.begin(), around.end(),
                                [&](const EdgeVertex& edge_vertex) {
                                    return !modifier.is_edge_active(line,
                                                                    edge_vertex.edge);
                                }),
                 around.end());
    return around;
}

}  // namespace ostra::internal
