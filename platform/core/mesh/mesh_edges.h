#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/export.h"
#include "platform/core/mesh/vertex_tuple_table.h"

namespace ostra {

// The table of a mesh's distinct edges, enabled on request and then kept up
// to date by the mesh's builders: edges are numbered in order of first use,
// found by their two vertices in either order, and carry attributes.
class OPENOSTRA_API MeshEdges {
public:
    // Counts, until the mesh's next compaction, the entries that no active
    // element uses any more (see is_edge_used); they are no longer found.
    index_t nb_edges() const { return table_.size(); }
    bool is_edge_used(index_t edge) const { return table_.is_used(edge); }
    // In the order of the edge's first use.
    const std::array<index_t, 2>& edge_vertices(index_t edge) const {
        return table_.tuple(edge);
    }
    std::optional<index_t> edge_from_vertices(
        const std::array<index_t, 2>& vertices) const {
        return table_.find(vertices);
    }
    AttributeManager& edge_attribute_manager() const {
        return table_.attribute_manager();
    }

    // For the owning mesh.
    std::unique_ptr<MeshEdges> clone() const {
        auto copy = std::make_unique<MeshEdges>();
        copy->table_.copy(table_);
        return copy;
    }
    VertexTupleTable<2>& table() { return table_; }

private:
    VertexTupleTable<2> table_;
};

template <index_t D>
using SurfaceEdges = MeshEdges;
template <index_t D>
using SolidEdges = MeshEdges;

}  // namespace ostra
