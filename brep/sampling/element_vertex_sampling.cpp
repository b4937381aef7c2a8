/*
 * Splits the element vertices hosted by one model element into points to insert and vertices the
 * component already has through the unique-vertex mapping.
 */
#include "brep/sampling/element_vertex_sampling.h"

namespace ostra::internal {

VerticesToInsert vertices_to_insert(HybridSamplingData<BRep>& data, const uuid& component,
                                    const ElementComponent& element,
                                    absl::Span<const index_t> element_vertices) {
    const auto& model = data.model().brep();
    const auto& element_model = data.elements().brep;
    const auto& mapping = data.unique_vertices_mapping();
    VerticesToInsert result;
    for (const auto element_vertex : element_vertices) {
        const auto unique_vertex =
            element_model.unique_vertex({element.component, element_vertex});
        // A mapped element vertex counts as present only when its model unique vertex has a mesh
        // vertex on this component. The first such vertex is taken. A vertex mapped only onto
        // other components is inserted anew, and vertices and points stay index-aligned.
        if (mapping.has_mapping_input(unique_vertex)) {
            const auto on_component = model.component_mesh_vertices(
                mapping.in_to_out(unique_vertex), component);
            if (!on_component.empty()) {
                result.mapped.emplace_back(element_vertex, on_component.front());
                continue;
            }
        }
        result.vertices.push_back(element_vertex);
        result.points.push_back(element.mesh.point(element_vertex));
    }
    return result;
}

}  // namespace ostra::internal
