/*
 * Implements SurfaceMeshBuilder<3> by forwarding each operation to the SurfaceMesh<3> it was built
 * on, so any checks and exceptions come from the mesh's own calls. The builder only keeps a
 * reference, so the mesh must outlive it. The two adjacency setters are the exception: they write
 * straight into the mesh's adjacency array, at the corner index of the given edge.
 */
#include "platform/core/mesh/surface_mesh_builder.h"

namespace ostra {

std::unique_ptr<SurfaceMeshBuilder<3>> SurfaceMeshBuilder<3>::create(
    SurfaceMesh<3>& mesh) {
    return std::unique_ptr<SurfaceMeshBuilder>{new SurfaceMeshBuilder{mesh}};
}

index_t SurfaceMeshBuilder<3>::create_polygon(absl::Span<const index_t> vertices) {
    return mesh_.add_polygon(vertices);
}

void SurfaceMeshBuilder<3>::set_polygon_vertex(const PolygonVertex& polygon_vertex,
                                               index_t vertex) {
    mesh_.set_polygon_vertex(polygon_vertex, vertex);
}

void SurfaceMeshBuilder<3>::copy(const SurfaceMesh<3>& from) {
    mesh_.copy_from(from);
}

void SurfaceMeshBuilder<3>::set_polygon_adjacent(const PolygonEdge& polygon_edge,
                                                 index_t adjacent_polygon) {
    // This records one side only: the adjacent polygon's own edge is not updated here, so the
    // caller sets both sides.
    mesh_.adjacents_[mesh_.corner(polygon_edge)] = adjacent_polygon;
}

void SurfaceMeshBuilder<3>::unset_polygon_adjacent(const PolygonEdge& polygon_edge) {
    mesh_.adjacents_[mesh_.corner(polygon_edge)] = NO_ID;
}

index_t SurfaceMeshBuilder<3>::compute_polygon_adjacencies() {
    return mesh_.compute_adjacencies();
}

index_t SurfaceMeshBuilder<3>::compute_polygon_adjacencies(
    absl::Span<const index_t> polygons) {
    return mesh_.compute_adjacencies(polygons);
}

std::vector<index_t> SurfaceMeshBuilder<3>::delete_polygons(
    const std::vector<bool>& to_delete) {
    return mesh_.compact_elements(to_delete, "SurfaceMeshBuilder::delete_polygons");
}

void SurfaceMeshBuilder<3>::deactivate_polygon(index_t polygon) {
    mesh_.deactivate_polygon(polygon);
}

}  // namespace ostra
