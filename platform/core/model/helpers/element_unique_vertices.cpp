/*
 * Translates an element's mesh vertices into the model's unique vertices, kept in the element's
 * order. It serves surface polygons, block polyhedra and polyhedron facets. All three go through
 * one template that fetches the component's vertex table once and indexes it for each vertex.
 */
#include "platform/core/model/helpers/element_unique_vertices.h"

namespace ostra {
namespace {

template <typename UniqueVertices, typename Vertices>
UniqueVertices unique_vertices(const BRep& model, const ComponentID& component,
                               const Vertices& vertices) {
    // One look-up of the component's table for the whole element: searching
    // it for each vertex was most of the cost of the hexahedron search.
    const auto table = model.vertex_identifier().component_unique_vertices(component);
    // The inlined vectors hold up to 4 or 8 entries without a heap allocation; larger elements
    // spill to the heap.
    UniqueVertices result;
    for (const auto vertex : vertices) {
        // Vertices beyond the table's end fall back to the model's own lookup rather than reading
        // past the table.
        result.push_back(vertex < table.size() ? table[vertex]
                                               : model.unique_vertex({component, vertex}));
    }
    return result;
}

}  // namespace

PolygonUniqueVertices polygon_unique_vertices(const BRep& model, const Surface3D& surface,
                                              index_t polygon) {
    return unique_vertices<PolygonUniqueVertices>(
        model, surface.component_id(), surface.mesh().polygon_vertices(polygon));
}

PolyhedronUniqueVertices polyhedron_unique_vertices(const BRep& model,
                                                    const Block3D& block,
                                                    index_t polyhedron) {
    return unique_vertices<PolyhedronUniqueVertices>(
        model, block.component_id(), block.mesh().polyhedron_vertices(polyhedron));
}

PolygonUniqueVertices polygon_unique_vertices(const BRep& model, const Block3D& block,
                                              const PolyhedronFacet& facet) {
    return unique_vertices<PolygonUniqueVertices>(
        model, block.component_id(), block.mesh().polyhedron_facet_vertices(facet));
}

}  // namespace ostra
