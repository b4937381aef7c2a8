#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/vertex_set_builder.h"

namespace ostra {

// Modifies an EdgedCurve<3> (which must outlive it), keeping its vertex links
// and attributes up to date.
template <>
class OPENOSTRA_API EdgedCurveBuilder<3> : public VertexSetBuilder<3> {
public:
    static std::unique_ptr<EdgedCurveBuilder> create(EdgedCurve<3>& mesh);

    // Throws OpenOstraMeshException when a vertex does not exist.
    index_t create_edge(index_t first_vertex, index_t second_vertex) {
        return mesh_.add_edge({first_vertex, second_vertex});
    }
    // Throws OpenOstraMeshException when the vertex does not exist.
    void set_edge_vertex(const EdgeVertex& edge_vertex, index_t vertex) {
        mesh_.set_edge_vertex(edge_vertex, vertex);
    }
    // Removes the flagged edges (one flag per edge) in one compaction; returns
    // the old-to-new mapping, NO_ID for removed edges. Vertices stay.
    std::vector<index_t> delete_edges(const std::vector<bool>& to_delete) {
        return mesh_.remove_edges(to_delete);
    }

private:
    explicit EdgedCurveBuilder(EdgedCurve<3>& mesh) : VertexSetBuilder<3>(mesh), mesh_(mesh) {}

    EdgedCurve<3>& mesh_;
};

using EdgedCurveBuilder3D = EdgedCurveBuilder<3>;

}  // namespace ostra
