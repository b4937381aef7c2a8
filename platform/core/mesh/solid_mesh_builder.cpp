/*
 * Forwards each SolidMeshBuilder<3> adjacency and vertex-link call to private members of the
 * SolidMesh<3> it befriends; the builder itself keeps only the mesh reference.
 */
#include "platform/core/mesh/solid_mesh_builder.h"

namespace ostra {

std::unique_ptr<SolidMeshBuilder<3>> SolidMeshBuilder<3>::create(SolidMesh<3>& mesh) {
    return std::unique_ptr<SolidMeshBuilder>{new SolidMeshBuilder{mesh}};
}

void SolidMeshBuilder<3>::set_polyhedron_adjacent(const PolyhedronFacet& polyhedron_facet,
                                                  index_t adjacent_polyhedron) {
    // Writes one side only: the adjacent polyhedron's matching facet keeps whatever entry it had,
    // and neither index is checked.
    mesh_.adjacents_[mesh_.facet_slot(polyhedron_facet)] = adjacent_polyhedron;
}

void SolidMeshBuilder<3>::unset_polyhedron_adjacent(
    const PolyhedronFacet& polyhedron_facet) {
    // Uses the same per-facet slot as set_polyhedron_adjacent, leaving the neighbour's slot
    // unchanged.
    mesh_.adjacents_[mesh_.facet_slot(polyhedron_facet)] = NO_ID;
}

index_t SolidMeshBuilder<3>::compute_polyhedron_adjacencies() {
    return mesh_.compute_adjacencies();
}

index_t SolidMeshBuilder<3>::compute_polyhedron_adjacencies(
    absl::Span<const index_t> polyhedra) {
    return mesh_.compute_adjacencies(polyhedra);
}

index_t SolidMeshBuilder<3>::compute_replacement_adjacencies(
    absl::Span<const index_t> replaced, absl::Span<const index_t> created) {
    return mesh_.connect_replacement(replaced, created);
}

void SolidMeshBuilder<3>::associate_polyhedron_vertex_to_vertex(
    const PolyhedronVertex& polyhedron_vertex, index_t vertex) {
    mesh_.associate(polyhedron_vertex, vertex);
}

void SolidMeshBuilder<3>::disassociate_polyhedron_vertex_to_vertex(index_t vertex) {
    // Clears all links at once; create_polyhedron does not restore them.
    mesh_.unlink_all_corners(vertex);
}

}  // namespace ostra
