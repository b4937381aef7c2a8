#pragma once

#include <absl/container/inlined_vector.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/mesh/vertex_incidences.h"
#include "platform/core/mesh/vertex_set.h"

namespace ostra {

template <index_t D>
class EdgedCurve;
template <index_t D>
class EdgedCurveBuilder;

using EdgesAroundVertex = absl::InlinedVector<EdgeVertex, 4>;

// A mesh of edges, each joining two vertices (edge vertex 0 and 1). Every
// edge end is linked to its vertex (see edges_around_vertex).
template <>
class OPENOSTRA_API EdgedCurve<3> : public VertexSet<3> {
public:
    static std::unique_ptr<EdgedCurve> create();
    static std::string_view type_name_static() { return "EdgedCurve3D"; }
    std::string_view type_name() const override { return type_name_static(); }

    index_t nb_edges() const { return static_cast<index_t>(vertices_.size() / 2); }
    index_t edge_vertex(const EdgeVertex& edge_vertex) const {
        return vertices_[2 * edge_vertex.edge + edge_vertex.vertex_id];
    }
    std::array<index_t, 2> edge_vertices(index_t edge) const {
        return {vertices_[2 * edge], vertices_[2 * edge + 1]};
    }
    // The edge ends at the vertex, in link order (increasing edge order after
    // a compaction, then in order of creation).
    EdgesAroundVertex edges_around_vertex(index_t vertex) const;
    // The first edge joining the two vertices, in either direction.
    std::optional<index_t> edge_from_vertices(const std::array<index_t, 2>& vertices) const;
    double edge_length(index_t edge) const;
    // From edge vertex 0 to edge vertex 1.
    OwnerSegment<3> segment(index_t edge) const {
        return {point(vertices_[2 * edge]), point(vertices_[2 * edge + 1])};
    }
    Point<3> edge_barycenter(index_t edge) const;

    AttributeManager& edge_attribute_manager() const { return edge_attributes_; }

protected:
    EdgedCurve() = default;

private:
    friend class EdgedCurveBuilder<3>;

    void resize_vertices(index_t nb_vertices) override;
    void remove_vertices(const std::vector<bool>& to_delete,
                         const std::vector<index_t>& old_to_new) override;
    std::vector<bool> isolated_vertices() const override;

    index_t add_edge(const std::array<index_t, 2>& vertices);
    void set_edge_vertex(const EdgeVertex& edge_vertex, index_t vertex);
    std::vector<index_t> remove_edges(const std::vector<bool>& to_delete);

    // Two entries per edge; edge end j of edge e is corner 2e + j.
    std::vector<index_t> vertices_;
    VertexIncidences incidences_;
    mutable AttributeManager edge_attributes_;
};

using EdgedCurve3D = EdgedCurve<3>;

}  // namespace ostra
