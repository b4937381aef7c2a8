/*
 * Implements the EdgedCurve<3> queries on top of ElementMesh's corner storage, where edge e owns
 * corners 2e and 2e + 1. The queries around a vertex go through the incidence links, which hold
 * only corners of active edges.
 */
#include "platform/core/mesh/edged_curve.h"

#include <string>

#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/mesh_exception.h"

namespace ostra {
namespace {

// Inverts the corner numbering: for example, corner 7 is end 1 of edge 3.
EdgeVertex corner_edge_vertex(index_t corner) {
    return {corner / 2, static_cast<local_index_t>(corner % 2)};
}

}  // namespace

std::unique_ptr<EdgedCurve<3>> EdgedCurve<3>::create() {
    return std::unique_ptr<EdgedCurve>{new EdgedCurve};
}

EdgesAroundVertex EdgedCurve<3>::edges_around_vertex(index_t vertex) const {
    EdgesAroundVertex edges;
    incidences().for_each_corner(
        vertex, [&](index_t corner) { edges.push_back(corner_edge_vertex(corner)); });
    return edges;
}

// Looks at every edge end on vertices[0] and tests the opposite end; 1 - vertex_id turns end 0
// into end 1 and end 1 into end 0.
std::optional<index_t> EdgedCurve<3>::edge_from_vertices(
    const std::array<index_t, 2>& vertices) const {
    for (const auto& around : edges_around_vertex(vertices[0])) {
        const EdgeVertex other{around.edge,
                               static_cast<local_index_t>(1 - around.vertex_id)};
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
    // The midpoint of the two end points.
    return (point(vertices[0]) + point(vertices[1])) * 0.5;
}

}  // namespace ostra
