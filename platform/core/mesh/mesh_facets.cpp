/*
 * Converts between a facet's padded four-slot tuple in the table and its list of vertices. A
 * triangle fills three slots and leaves the fourth as NO_ID.
 */
#include "platform/core/mesh/mesh_facets.h"

namespace ostra {

PolyhedronFacetVertices MeshFacets::facet_vertices(index_t facet) const {
    PolyhedronFacetVertices vertices;
    for (const auto vertex : table_.tuple(facet)) {
        // Skipping the NO_ID padding turns a triangle's tuple back into three vertices.
        if (vertex != NO_ID) vertices.push_back(vertex);
    }
    return vertices;
}

std::optional<index_t> MeshFacets::facet_from_vertices(
    const PolyhedronFacetVertices& vertices) const {
    // Five or more vertices cannot fit a tuple, so such a facet is never in the table.
    if (vertices.size() > 4) return std::nullopt;
    return table_.find(tuple(vertices));
}

std::array<index_t, 4> MeshFacets::tuple(const PolyhedronFacetVertices& vertices) {
    std::array<index_t, 4> padded;
    padded.fill(NO_ID);
    for (std::size_t i = 0; i < vertices.size(); ++i) padded[i] = vertices[i];
    return padded;
}

}  // namespace ostra
