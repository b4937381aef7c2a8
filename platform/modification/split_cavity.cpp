#include "platform/modification/split_cavity.h"

#include <algorithm>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra::detail {
namespace {

using InactiveFlags = std::shared_ptr<VariableAttribute<bool>>;

// Null when no element was ever flagged.
InactiveFlags inactive_flags(const AttributeManager& attributes) {
    if (!attributes.attribute_exists(INACTIVE_ATTRIBUTE_NAME)) return nullptr;
    return attributes.find_attribute<VariableAttribute, bool>(INACTIVE_ATTRIBUTE_NAME);
}

bool is_active(const InactiveFlags& flags, index_t element) {
    return !flags || !flags->value(element);
}

bool is_active(const AttributeManager& attributes, index_t element) {
    return is_active(inactive_flags(attributes), element);
}

// The elements of a component mesh around one of its vertices, with their
// vertices; one overload per component type.
template <typename Visitor>
void visit_elements_around(const EdgedCurve<3>& mesh, index_t vertex,
                           const Visitor& visit) {
    const auto flags = inactive_flags(mesh.edge_attribute_manager());
    for (const auto& edge_vertex : mesh.edges_around_vertex(vertex)) {
        if (!is_active(flags, edge_vertex.edge)) continue;
        const auto vertices = mesh.edge_vertices(edge_vertex.edge);
        visit(edge_vertex.edge, absl::Span<const index_t>{vertices});
    }
}

template <typename Visitor>
void visit_elements_around(const SurfaceMesh<3>& mesh, index_t vertex,
                           const Visitor& visit) {
    const auto flags = inactive_flags(mesh.polygon_attribute_manager());
    for (const auto& polygon_vertex : mesh.polygons_around_vertex(vertex)) {
        if (!is_active(flags, polygon_vertex.polygon)) continue;
        visit(polygon_vertex.polygon, mesh.polygon_vertices(polygon_vertex.polygon));
    }
}

template <typename Visitor>
void visit_elements_around(const SolidMesh<3>& mesh, index_t vertex,
                           const Visitor& visit) {
    const auto flags = inactive_flags(mesh.polyhedron_attribute_manager());
    for (const auto& polyhedron_vertex : mesh.polyhedra_around_vertex(vertex)) {
        if (!is_active(flags, polyhedron_vertex.polyhedron)) continue;
        visit(polyhedron_vertex.polyhedron,
              mesh.polyhedron_vertices(polyhedron_vertex.polyhedron));
    }
}

template <typename Component>
void add_component_cavities(const BRep& model, const Component& component, index_t vertex,
                            absl::Span<const index_t> unique_vertices,
                            std::vector<SplitCavity>& cavities) {
    const auto& id = component.component_id();
    // The elements whose unique vertices include all the simplex's; each must
    // itself be a simplex of the component's dimension.
    visit_elements_around(
        component.mesh(), vertex,
        [&](index_t element, absl::Span<const index_t> vertices) {
            absl::InlinedVector<index_t, 4> element_unique_vertices;
            for (const auto v : vertices)
                element_unique_vertices.push_back(model.unique_vertex({id, v}));
            std::vector<index_t> simplex_vertices;
            simplex_vertices.reserve(unique_vertices.size());
            for (const auto unique_vertex : unique_vertices) {
                const auto found =
                    std::find(element_unique_vertices.begin(),
                              element_unique_vertices.end(), unique_vertex);
                if (found == element_unique_vertices.end()) return;
                simplex_vertices.push_back(
                    vertices[found - element_unique_vertices.begin()]);
            }
            if (vertices.size() > static_cast<std::size_t>(id.type().dimension()) + 1) {
                throw OpenOstraPlatformException(
                    "Modification",
                    absl::StrCat("[split_cavities] Component ", id.id().string(),
                                 " has a non-simplicial element around the split"));
            }
            const auto same_simplex = [&](const SplitCavity& cavity) {
                return cavity.component == id &&
                       cavity.simplex_vertices == simplex_vertices;
            };
            auto cavity = std::find_if(cavities.begin(), cavities.end(), same_simplex);
            if (cavity == cavities.end()) {
                cavities.push_back({id, std::move(simplex_vertices), {}});
                cavity = std::prev(cavities.end());
            }
            if (std::find(cavity->elements.begin(), cavity->elements.end(), element) ==
                cavity->elements.end()) {
                cavity->elements.push_back(element);
            }
        });
}

}  // namespace

bool is_edge_active(const EdgedCurve<3>& mesh, index_t edge) {
    return is_active(mesh.edge_attribute_manager(), edge);
}

bool is_polygon_active(const SurfaceMesh<3>& mesh, index_t polygon) {
    return is_active(mesh.polygon_attribute_manager(), polygon);
}

bool is_polyhedron_active(const SolidMesh<3>& mesh, index_t polyhedron) {
    return is_active(mesh.polyhedron_attribute_manager(), polyhedron);
}

std::vector<SplitCavity> split_cavities(const BRep& model,
                                        absl::Span<const index_t> unique_vertices) {
    std::vector<SplitCavity> cavities;
    for (const auto& [component_id, vertex] :
         model.component_mesh_vertices(unique_vertices.front())) {
        const auto& id = component_id.id();
        switch (component_id.type().dimension()) {
            case 1:
                add_component_cavities(model, model.line(id), vertex, unique_vertices,
                                       cavities);
                break;
            case 2:
                add_component_cavities(model, model.surface(id), vertex, unique_vertices,
                                       cavities);
                break;
            case 3:
                add_component_cavities(model, model.block(id), vertex, unique_vertices,
                                       cavities);
                break;
            default:
                break;
        }
    }
    return cavities;
}

const VertexSet<3>& cavity_mesh(const BRep& model, const SplitCavity& cavity) {
    const auto& id = cavity.component.id();
    switch (cavity.component.type().dimension()) {
        case 1:
            return model.line(id).mesh();
        case 2:
            return model.surface(id).mesh();
        default:
            return model.block(id).mesh();
    }
}

absl::InlinedVector<index_t, 4> cavity_element_vertices(const BRep& model,
                                                        const SplitCavity& cavity,
                                                        index_t element) {
    const auto& id = cavity.component.id();
    switch (cavity.component.type().dimension()) {
        case 1: {
            const auto vertices = model.line(id).mesh().edge_vertices(element);
            return {vertices.begin(), vertices.end()};
        }
        case 2: {
            const auto vertices = model.surface(id).mesh().polygon_vertices(element);
            return {vertices.begin(), vertices.end()};
        }
        default: {
            const auto vertices = model.block(id).mesh().polyhedron_vertices(element);
            return {vertices.begin(), vertices.end()};
        }
    }
}

}  // namespace ostra::detail
