#include "platform/core/mesh/edged_curve.h"

#include <string>

#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/element_ranges.h"
#include "platform/core/mesh/mesh_exception.h"

namespace ostra {
namespace {

void check_vertex(index_t vertex, index_t nb_vertices, const char* caller) {
    if (vertex >= nb_vertices) {
        detail::throw_mesh_exception("[EdgedCurveBuilder::" + std::string{caller} +
                                     "] No vertex " + std::to_string(vertex));
    }
}

EdgeVertex corner_edge_vertex(index_t corner) {
    return {corner / 2, static_cast<local_index_t>(corner % 2)};
}

}  // namespace

std::unique_ptr<EdgedCurve<3>> EdgedCurve<3>::create() {
    return std::unique_ptr<EdgedCurve>{new EdgedCurve};
}

EdgesAroundVertex EdgedCurve<3>::edges_around_vertex(index_t vertex) const {
    EdgesAroundVertex edges;
    incidences_.for_each_corner(vertex,
                                [&](index_t corner) { edges.push_back(corner_edge_vertex(corner)); });
    return edges;
}

std::optional<index_t> EdgedCurve<3>::edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
    for (const auto& around : edges_around_vertex(vertices[0])) {
        const EdgeVertex other{around.edge, static_cast<local_index_t>(1 - around.vertex_id)};
        if (edge_vertex(other) == vertices[1]) return around.edge;
    }
    return std::nullopt;
}

double EdgedCurve<3>::edge_length(index_t edge) const {
    const auto vertices = edge_vertices(edge);
    return Vector<3>{point(vertices[0]), point(vertices[1])}.length();
}

Point<3> EdgedCurve<3>::edge_barycenter(index_t edge) const {
    const auto vertices = edge_vertices(edge);
    return (point(vertices[0]) + point(vertices[1])) * 0.5;
}

void EdgedCurve<3>::resize_vertices(index_t nb_vertices) {
    incidences_.resize_vertices(nb_vertices);
    VertexSet<3>::resize_vertices(nb_vertices);
}

void EdgedCurve<3>::remove_vertices(const std::vector<bool>& to_delete,
                                    const std::vector<index_t>& old_to_new) {
    for (index_t corner = 0; corner < vertices_.size(); ++corner) {
        if (to_delete[vertices_[corner]]) {
            detail::throw_mesh_exception("[EdgedCurveBuilder::delete_vertices] Vertex " +
                                         std::to_string(vertices_[corner]) + " is used by edge " +
                                         std::to_string(corner / 2));
        }
    }
    for (auto& vertex : vertices_) vertex = old_to_new[vertex];
    incidences_.delete_vertices(to_delete);
    VertexSet<3>::remove_vertices(to_delete, old_to_new);
}

std::vector<bool> EdgedCurve<3>::isolated_vertices() const {
    std::vector<bool> isolated(nb_vertices());
    for (index_t vertex = 0; vertex < nb_vertices(); ++vertex) {
        isolated[vertex] = !incidences_.has_corners(vertex);
    }
    return isolated;
}

index_t EdgedCurve<3>::add_edge(const std::array<index_t, 2>& vertices) {
    for (const auto vertex : vertices) check_vertex(vertex, nb_vertices(), "create_edge");
    const auto edge = nb_edges();
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    incidences_.resize_corners(static_cast<index_t>(vertices_.size()));
    incidences_.link(2 * edge, vertices[0]);
    incidences_.link(2 * edge + 1, vertices[1]);
    edge_attributes_.resize(nb_edges());
    return edge;
}

void EdgedCurve<3>::set_edge_vertex(const EdgeVertex& edge_vertex, index_t vertex) {
    check_vertex(vertex, nb_vertices(), "set_edge_vertex");
    const auto corner = 2 * edge_vertex.edge + edge_vertex.vertex_id;
    const bool was_linked = incidences_.is_linked(corner);
    incidences_.unlink(corner, vertices_[corner]);
    vertices_[corner] = vertex;
    if (was_linked) incidences_.link(corner, vertex);
}

std::vector<index_t> EdgedCurve<3>::remove_edges(const std::vector<bool>& to_delete) {
    auto old_to_new = deletion_mapping(to_delete, nb_edges(), "EdgedCurveBuilder::delete_edges");
    const auto ranges = [this] {
        auto fixed = ElementRanges::fixed(2);
        for (index_t edge = 0; edge < nb_edges(); ++edge) fixed.push_back(2);
        return fixed;
    }();
    auto linked = incidences_.linked_corners();
    ranges.compact_slots(vertices_, to_delete);
    ranges.compact_slots(linked, to_delete);
    incidences_.rebuild(nb_vertices(), linked, [this](index_t corner) { return vertices_[corner]; });
    edge_attributes_.delete_elements(to_delete);
    return old_to_new;
}

}  // namespace ostra
