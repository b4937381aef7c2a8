#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/vertex_set_builder.h"

namespace ostra {

// Modifies an EdgedCurve<3> (which must outlive it), keeping its vertex links
// and attributes up to date.
template <>
class OPENOSTRA_API EdgedCurveBuilder<3> : public VertexSetBuilder<3> {
public:
    static std::unique_ptr<EdgedCurveBuilder> create(EdgedCurve<3>& mesh);
    // For short-lived builders on the stack (no allocation).
    explicit EdgedCurveBuilder(EdgedCurve<3>& mesh)
        : VertexSetBuilder<3>(mesh), mesh_(mesh) {}

    // Throws OpenOstraMeshException when a vertex does not exist.
    index_t create_edge(index_t first_vertex, index_t second_vertex) {
        const std::array<index_t, 2> vertices{first_vertex, second_vertex};
        return mesh_.append_element(vertices, "create_edge");
    }
    // Throws OpenOstraMeshException when the vertex does not exist.
    void set_edge_vertex(const EdgeVertex& edge_vertex, index_t vertex) {
        mesh_.set_corner_vertex(2 * edge_vertex.edge + edge_vertex.vertex_id, vertex,
                                "set_edge_vertex");
    }
    // Removes the flagged edges (one flag per edge) in one compaction; returns
    // the old-to-new mapping, NO_ID for removed edges. Vertices stay.
    std::vector<index_t> delete_edges(const std::vector<bool>& to_delete) {
        return mesh_.compact_elements(to_delete, "EdgedCurveBuilder::delete_edges");
    }
    // Makes the empty mesh a copy of `from`: same vertices, edges in the same
    // order, vertex links, status and deep copies of every attribute. Throws
    // OpenOstraMeshException when the mesh has vertices or edges already.
    void copy(const EdgedCurve<3>& from) {
        if (mesh_.nb_vertices() != 0 || mesh_.nb_edges() != 0) {
            detail::throw_mesh_exception(
                "[EdgedCurveBuilder::copy] The mesh must be empty");
        }
        mesh_.copy_elements(from);
    }
    // Marks the edge replaced (see ElementMesh): its ends leave the vertex
    // links. No effect on an inactive edge.
    void deactivate_edge(index_t edge) { mesh_.deactivate_element(edge); }

private:
    EdgedCurve<3>& mesh_;
};

using EdgedCurveBuilder3D = EdgedCurveBuilder<3>;

}  // namespace ostra
