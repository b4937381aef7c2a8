#pragma once

#include <absl/types/span.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/element_ranges.h"
#include "platform/core/mesh/vertex_incidences.h"
#include "platform/core/mesh/vertex_set.h"

namespace ostra {

// What every mesh of elements (edges, polygons, polyhedra) shares: the flat
// array of element corners (one vertex per corner, each element's corners
// contiguous), the links from every vertex to the corners at it, the
// elements' named attributes, and the elements' status.
//
// An element is active until a builder deactivates it (a modification
// replaced it). An inactive element keeps its vertices and attributes until
// the next compaction removes it, but it is no longer linked to its
// vertices, it no longer counts in the edge and facet tables, and no active
// element is its neighbour: every query that starts from a vertex (the
// elements around a vertex, an edge or a facet) answers with active
// elements only. Its own adjacencies are left as they were.
class OPENOSTRA_API ElementMesh : public VertexSet<3> {
public:
    // Elements are active until deactivated; deactivation is not undone.
    bool is_element_active(index_t element) const {
        return inactive_.empty() || inactive_[element] == 0;
    }
    // How many elements are inactive (waiting for a compaction).
    index_t nb_inactive_elements() const { return nb_inactive_; }
    // Edges, polygons or polyhedra, inactive ones included.
    index_t nb_elements() const { return corners_.nb_elements(); }

protected:
    explicit ElementMesh(ElementRanges corner_ranges)
        : corners_(std::move(corner_ranges)) {}

    index_t corner_vertex(index_t corner) const { return corner_vertices_[corner]; }
    absl::Span<const index_t> element_vertices(index_t element) const {
        return {corner_vertices_.data() + corners_.begin(element),
                corners_.size(element)};
    }
    AttributeManager& element_attributes() const { return element_attributes_; }
    const ElementRanges& corner_ranges() const { return corners_; }
    const VertexIncidences& incidences() const { return incidences_; }

    // Names for messages: the builder class ("SolidMeshBuilder") and the
    // element kind ("polyhedron").
    virtual std::string_view builder_name() const = 0;
    virtual std::string_view element_name() const = 0;
    // Adds (delta 1) or removes (delta -1) the element's uses of the edge and
    // facet tables; entries no element uses any more leave the tables' index
    // at once.
    virtual void update_tables(index_t /*element*/, int /*delta*/) const {}
    // Compacts the subclass's own per-element or per-slot data, called by
    // compact_elements before the corners move.
    virtual void compact_element_data(const std::vector<bool>& /*to_delete*/,
                                      const std::vector<index_t>& /*old_to_new*/) {}

    // Throws OpenOstraMeshException naming `caller` for a missing vertex.
    void check_vertices(absl::Span<const index_t> vertices,
                        std::string_view caller) const;
    // Appends an element (`size` corners, the vertices checked to exist),
    // links its corners, sizes the attributes and counts its table uses.
    // Throws OpenOstraMeshException naming `caller` for a missing vertex.
    index_t append_element(absl::Span<const index_t> vertices, std::string_view caller);
    // Changes a corner's vertex, keeping links and tables in step.
    void set_corner_vertex(index_t corner, index_t vertex, std::string_view caller);
    // Links an active element's corner to its vertex (no effect when linked
    // or inactive).
    void link_corner(index_t corner) {
        if (is_element_active(corners_.element(corner))) {
            incidences_.link(corner, corner_vertices_[corner]);
        }
    }
    void unlink_all_corners(index_t vertex) { incidences_.unlink_all(vertex); }
    // Flags the element inactive, unlinks its corners and drops its table
    // uses; no effect on an inactive element.
    void deactivate_element(index_t element);
    // Removes the flagged elements in one compaction (see
    // compact_element_data) and returns the old-to-new mapping. Throws
    // OpenOstraMeshException naming `caller` unless there is one flag per
    // element.
    std::vector<index_t> compact_elements(const std::vector<bool>& to_delete,
                                          std::string_view caller);
    // Makes this (empty) mesh's vertices and elements a copy of `from`'s:
    // corners, links, status and attributes.
    void copy_elements(const ElementMesh& from);

    // Subclasses with tables renumber them after calling this.
    void remove_vertices(const std::vector<bool>& to_delete,
                         const std::vector<index_t>& old_to_new) override;

private:
    void resize_vertices(index_t nb_vertices) override;
    std::vector<bool> isolated_vertices() const override;

    ElementRanges corners_;
    std::vector<index_t> corner_vertices_;
    VertexIncidences incidences_;
    // One byte per element once an element was deactivated, empty before.
    std::vector<std::uint8_t> inactive_;
    index_t nb_inactive_{0};
    mutable AttributeManager element_attributes_;
};

}  // namespace ostra
