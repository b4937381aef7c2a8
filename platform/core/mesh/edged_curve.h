#pragma once

#include <absl/container/inlined_vector.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/mesh/element_mesh.h"
#include "platform/core/mesh/mesh_element_indices.h"

namespace ostra {

template <index_t D>
class EdgedCurve;
template <index_t D>
class EdgedCurveBuilder;

using EdgesAroundVertex = absl::InlinedVector<EdgeVertex, 4>;

// A mesh of edges, each joining two vertices (edge vertex 0 and 1). Every
// end of an active edge is linked to its vertex (see edges_around_vertex);
// the queries around a vertex see active edges only (see ElementMesh).
template <>
class OPENOSTRA_API EdgedCurve<3> : public ElementMesh {
public:
    static std::unique_ptr<EdgedCurve> create();
    static std::string_view type_name_static() { return "EdgedCurve3D"; }
    std::string_view type_name() const override { return type_name_static(); }

    index_t nb_edges() const { return nb_elements(); }
    bool is_edge_active(index_t edge) const { return is_element_active(edge); }
    index_t edge_vertex(const EdgeVertex& edge_vertex) const {
        return corner_vertex(2 * edge_vertex.edge + edge_vertex.vertex_id);
    }
    std::array<index_t, 2> edge_vertices(index_t edge) const {
        return {corner_vertex(2 * edge), corner_vertex(2 * edge + 1)};
    }
    // The ends of the active edges at the vertex, in link order (increasing
    // edge order after a compaction, then in order of creation).
    EdgesAroundVertex edges_around_vertex(index_t vertex) const;
    // The first active edge joining the two vertices, in either direction.
    std::optional<index_t> edge_from_vertices(
        const std::array<index_t, 2>& vertices) const;
    double edge_length(index_t edge) const;
    // From edge vertex 0 to edge vertex 1.
    OwnerSegment<3> segment(index_t edge) const {
        return {point(corner_vertex(2 * edge)), point(corner_vertex(2 * edge + 1))};
    }
    Point<3> edge_barycenter(index_t edge) const;

    AttributeManager& edge_attribute_manager() const { return element_attributes(); }

protected:
    // Edge end j of edge e is corner 2e + j.
    EdgedCurve() : ElementMesh(ElementRanges::fixed(2)) {}

private:
    friend class EdgedCurveBuilder<3>;

    std::string_view builder_name() const override { return "EdgedCurveBuilder"; }
    std::string_view element_name() const override { return "edge"; }
};

using EdgedCurve3D = EdgedCurve<3>;

}  // namespace ostra
