#pragma once

#include <absl/types/span.h>

#include "platform/core/model/brep.h"

namespace ostra::detail {

// Calls visit(element, vertices) for every active element of a component
// mesh around one of its vertices (line edges, surface polygons, block
// polyhedra), in link order.
template <typename Visitor>
void visit_elements_around(const EdgedCurve<3>& mesh, index_t vertex,
                           const Visitor& visit) {
    for (const auto& edge_vertex : mesh.edges_around_vertex(vertex)) {
        const auto vertices = mesh.edge_vertices(edge_vertex.edge);
        visit(edge_vertex.edge, absl::Span<const index_t>{vertices});
    }
}

template <typename Visitor>
void visit_elements_around(const SurfaceMesh<3>& mesh, index_t vertex,
                           const Visitor& visit) {
    for (const auto& polygon_vertex : mesh.polygons_around_vertex(vertex)) {
        visit(polygon_vertex.polygon, mesh.polygon_vertices(polygon_vertex.polygon));
    }
}

template <typename Visitor>
void visit_elements_around(const SolidMesh<3>& mesh, index_t vertex,
                           const Visitor& visit) {
    mesh.find_polyhedron_around_vertex(vertex, [&](const PolyhedronVertex& around) {
        visit(around.polyhedron, mesh.polyhedron_vertices(around.polyhedron));
        return false;
    });
}

// Calls action(mesh) with the mesh of a line, surface or block; corners,
// which have no elements, are skipped.
template <typename Action>
void with_component_mesh(const BRep& model, const ComponentID& component,
                         Action&& action) {
    const auto& id = component.id();
    switch (component.type().dimension()) {
        case 1:
            action(model.line(id).mesh());
            break;
        case 2:
            action(model.surface(id).mesh());
            break;
        case 3:
            action(model.block(id).mesh());
            break;
        default:
            break;
    }
}

}  // namespace ostra::detail
