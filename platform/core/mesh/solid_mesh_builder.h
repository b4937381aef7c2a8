#pragma once

#include <absl/types/span.h>

#include <memory>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/vertex_set_builder.h"

namespace ostra {

// Modifies a SolidMesh<3> (which must outlive it), keeping its vertex links,
// its edge and facet tables (when enabled) and its attributes up to date.
// Adjacencies are only changed by the calls below that name them, and by
// deletions, which remap them.
template <>
class OPENOSTRA_API SolidMeshBuilder<3> : public VertexSetBuilder<3> {
public:
    static std::unique_ptr<SolidMeshBuilder> create(SolidMesh<3>& mesh);
    // For short-lived builders on the stack (no allocation).
    explicit SolidMeshBuilder(SolidMesh<3>& mesh)
        : VertexSetBuilder<3>(mesh), mesh_(mesh) {}

    void set_polyhedron_adjacent(const PolyhedronFacet& polyhedron_facet,
                                 index_t adjacent_polyhedron);
    void unset_polyhedron_adjacent(const PolyhedronFacet& polyhedron_facet);
    // Makes the polyhedron facets with the same vertex set adjacent when
    // there are exactly two of them; every other facet gets no adjacent
    // polyhedron. Returns the number of non-manifold facets (more than two
    // polyhedra), which are left without adjacency. Linear time.
    index_t compute_polyhedron_adjacencies();
    // As above, for the facets of the listed polyhedra only (their
    // neighbours are updated too); uses the vertex links.
    index_t compute_polyhedron_adjacencies(absl::Span<const index_t> polyhedra);
    // As above, for `created` polyhedra that fill the space of the `replaced`
    // ones (deactivated first), as a modification makes them: their facets are
    // matched with each other and with the facets of the replaced
    // polyhedra's other neighbours, so the cost depends on the replacement's
    // size only. Facets matching none of these are looked up through the
    // vertex links; the neighbours' facets that lose their replaced
    // polyhedron get no adjacent polyhedron.
    index_t compute_replacement_adjacencies(absl::Span<const index_t> replaced,
                                            absl::Span<const index_t> created);

    // Removes the flagged polyhedra (one flag per polyhedron) in one
    // compaction; returns the old-to-new mapping, NO_ID for removed
    // polyhedra. Vertices stay, even when isolated.
    std::vector<index_t> delete_polyhedra(const std::vector<bool>& to_delete) {
        return mesh_.compact_elements(to_delete, "SolidMeshBuilder::delete_polyhedra");
    }
    // Marks the polyhedron replaced (see ElementMesh): it leaves the vertex
    // links and the edge and facet tables, and its neighbours no longer
    // point at it. No effect on an inactive polyhedron.
    void deactivate_polyhedron(index_t polyhedron) {
        mesh_.deactivate_polyhedron(polyhedron);
    }

    // Links the polyhedron corner to its vertex (see polyhedra_around_vertex);
    // no effect when it is linked already or the polyhedron is inactive. Throws
    // OpenOstraMeshException when `vertex` is not the corner's vertex.
    void associate_polyhedron_vertex_to_vertex(const PolyhedronVertex& polyhedron_vertex,
                                               index_t vertex);
    // Unlinks every polyhedron corner from the vertex, which then counts as
    // isolated for delete_isolated_vertices.
    void disassociate_polyhedron_vertex_to_vertex(index_t vertex);

    // Vertex order of the cell type's descriptor. Throws
    // OpenOstraMeshException when a vertex does not exist or the mesh does
    // not take that cell type.
    index_t create_polyhedron(CellType type, absl::Span<const index_t> vertices) {
        return mesh_.add_polyhedron(type, vertices);
    }

    // Makes the empty mesh a copy of `from`, whatever their storages: same
    // vertices, polyhedra in the same order, adjacencies, vertex links, edge
    // and facet tables (when enabled) and deep copies of every attribute.
    // Throws OpenOstraMeshException when the mesh has vertices or polyhedra
    // already, or does not take one of the cell types of `from`.
    void copy(const SolidMesh<3>& from) { mesh_.copy_from(from); }

private:
    SolidMesh<3>& mesh_;
};

using SolidMeshBuilder3D = SolidMeshBuilder<3>;

}  // namespace ostra
