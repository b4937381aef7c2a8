/*
 * Creates a quadrangle polygon and links it both ways to the polygons outside its four sides,
 * leaving the covered triangles in place.
 */
#include "brep/combining/quad_over_triangles.h"

#include <absl/container/inlined_vector.h>

namespace ostra::internal {

index_t create_quad_over_triangles(const SurfaceMesh<3>& mesh,
                                   SurfaceMeshBuilder<3>& builder,
                                   const std::array<index_t, 4>& vertices,
                                   const std::array<PolygonEdge, 4>& edges) {
    const auto created = builder.create_polygon(vertices);
    absl::InlinedVector<PolygonEdge, 4> neighbours;
    for (local_index_t j = 0; j < 4; ++j) {
        // The polygon across the inner triangle edge becomes the quadrangle's neighbour on side j;
        // a border edge gives none, and that side stays open.
        const auto outside = mesh.polygon_adjacent_edge(edges[j]);
        if (!outside) continue;
        builder.set_polygon_adjacent({created, j}, outside->polygon);
        neighbours.push_back(*outside);
    }
    // The outside polygons are pointed back at the new quadrangle, in place of their link to the
    // inner triangles.
    for (const auto& neighbour : neighbours)
        builder.set_polygon_adjacent(neighbour, created);
    return created;
}

}  // namespace ostra::internal
