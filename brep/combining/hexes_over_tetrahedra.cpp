/*
 * Replaces flagged tetrahedra of a block mesh with hexahedra in one builder pass: the deletion
 * comes first, then the creation, then adjacency linking for the new cells only.
 */
#include "brep/combining/hexes_over_tetrahedra.h"

#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra::internal {

index_t create_hexes_over_tetrahedra(HybridSolid<3>& mesh, std::vector<bool> to_delete,
                                     absl::Span<const std::array<index_t, 8>> corners) {
    auto builder = HybridSolidBuilder<3>::create(mesh);
    // Flags missing at the end are padded with false, so polyhedra past the caller's vector are
    // kept; a longer vector is cut to the mesh size.
    to_delete.resize(mesh.nb_polyhedra(), false);
    builder->delete_polyhedra(to_delete);
    std::vector<index_t> created;
    created.reserve(corners.size());
    for (const auto& hexahedron : corners)
        created.push_back(builder->create_hexahedron(hexahedron));
    // Runs after every hexahedron exists, so two new hexahedra that share a facet can find each
    // other.
    builder->compute_polyhedron_adjacencies(created);
    return static_cast<index_t>(created.size());
}

}  // namespace ostra::internal
