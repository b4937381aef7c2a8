#pragma once

#include <absl/types/span.h>

#include <memory>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/mesh/vertex_set_builder.h"

namespace ostra {

// Modifies a SurfaceMesh<3> (which must outlive it), keeping its vertex
// links, its edge table (when enabled) and its attributes up to date.
// Adjacencies are only changed by the calls below that name them, and by
// deletions, which remap them.
template <>
class OPENOSTRA_API SurfaceMeshBuilder<3> : public VertexSetBuilder<3> {
public:
    static std::unique_ptr<SurfaceMeshBuilder> create(SurfaceMesh<3>& mesh);
    // For short-lived builders on the stack (no allocation).
    explicit SurfaceMeshBuilder(SurfaceMesh<3>& mesh)
        : VertexSetBuilder<3>(mesh), mesh_(mesh) {}

    // Throws OpenOstraMeshException when a vertex does not exist, or when the
    // mesh does not take polygons of that size.
    index_t create_polygon(absl::Span<const index_t> vertices);
    // Throws OpenOstraMeshException when the vertex does not exist.
    void set_polygon_vertex(const PolygonVertex& polygon_vertex, index_t vertex);

    void set_polygon_adjacent(const PolygonEdge& polygon_edge, index_t adjacent_polygon);
    void unset_polygon_adjacent(const PolygonEdge& polygon_edge);
    // Makes the polygon edges with the same two vertices adjacent when there
    // are exactly two of them; every other edge gets no adjacent polygon.
    // Returns the number of non-manifold edges (more than two polygons),
    // which are left without adjacency.
    index_t compute_polygon_adjacencies();
    // As above, for the edges of the listed polygons only (their neighbours
    // are updated too); uses the vertex links.
    index_t compute_polygon_adjacencies(absl::Span<const index_t> polygons);

    // Removes the flagged polygons (one flag per polygon) in one compaction;
    // returns the old-to-new mapping, NO_ID for removed polygons. Vertices
    // stay, even when isolated.
    std::vector<index_t> delete_polygons(const std::vector<bool>& to_delete);
    // Marks the polygon replaced (see ElementMesh): it leaves the vertex
    // links and the edge table, and its neighbours no longer point at it. No
    // effect on an inactive polygon.
    void deactivate_polygon(index_t polygon);

    // Makes the empty mesh a copy of `from`, whatever their storages: same
    // vertices, polygons in the same order, adjacencies, vertex links, edge
    // table (when enabled) and deep copies of every attribute. Throws
    // OpenOstraMeshException when the mesh has vertices or polygons already,
    // or does not take the size of one of the polygons of `from`.
    void copy(const SurfaceMesh<3>& from);

private:
    SurfaceMesh<3>& mesh_;
};

using SurfaceMeshBuilder3D = SurfaceMeshBuilder<3>;

}  // namespace ostra
