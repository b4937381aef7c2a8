#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/export.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/mesh/vertex_tuple_table.h"

namespace ostra {

// The table of a solid's distinct facets (triangles and quadrangles), enabled
// on request and then kept up to date by the solid's builders: facets are
// numbered in order of first use, found by their vertices in any order, and
// carry attributes.
class OPENOSTRA_API MeshFacets {
public:
    // Counts, until the mesh's next compaction, the entries that no active
    // element uses any more (see is_facet_used); they are no longer found.
    index_t nb_facets() const { return table_.size(); }
    bool is_facet_used(index_t facet) const { return table_.is_used(facet); }
    // In the order the first polyhedron using the facet lists them.
    PolyhedronFacetVertices facet_vertices(index_t facet) const;
    std::optional<index_t> facet_from_vertices(
        const PolyhedronFacetVertices& vertices) const;
    AttributeManager& facet_attribute_manager() const {
        return table_.attribute_manager();
    }

    // For the owning mesh.
    std::unique_ptr<MeshFacets> clone() const {
        auto copy = std::make_unique<MeshFacets>();
        copy->table_.copy(table_);
        return copy;
    }
    VertexTupleTable<4>& table() { return table_; }
    // The padded tuple of a facet's vertices.
    static std::array<index_t, 4> tuple(const PolyhedronFacetVertices& vertices);

private:
    VertexTupleTable<4> table_;
};

template <index_t D>
using SolidFacets = MeshFacets;

}  // namespace ostra
