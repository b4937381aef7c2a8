#pragma once

#include <absl/container/inlined_vector.h>
#include <absl/types/span.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/element_mesh.h"
#include "platform/core/mesh/mesh_edges.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/mesh/mesh_facets.h"

namespace ostra {

template <index_t D>
class SolidMesh;
template <index_t D>
class SolidMeshBuilder;

// A vertex of a tetrahedral mesh has about 24 tetrahedra around it: room
// for most stars without an allocation.
using PolyhedraAroundVertex = absl::InlinedVector<PolyhedronVertex, 32>;
using PolyhedraAroundEdge = absl::InlinedVector<index_t, 10>;
using PolyhedronFacets = absl::InlinedVector<PolyhedronFacet, 2>;
using PolyhedronFacetsVertices = absl::InlinedVector<PolyhedronFacetVertices, 6>;
using PolyhedronEdgesVertices = absl::InlinedVector<std::array<index_t, 2>, 12>;

// A mesh of polyhedra (tetrahedra, pyramids, prisms, hexahedra), whose local
// numbering of vertices, facets and edges is the cell type's CellDescriptor.
// Adjacency is stored per polyhedron facet. Every corner of an active
// polyhedron is linked to its vertex (see polyhedra_around_vertex) unless a
// builder unlinked it; the queries around a vertex, an edge or a facet see
// active polyhedra only (see ElementMesh). Queries take valid indices; they
// do not check them.
template <>
class OPENOSTRA_API SolidMesh<3> : public ElementMesh {
public:
    index_t nb_polyhedra() const { return nb_elements(); }
    bool is_polyhedron_active(index_t polyhedron) const {
        return is_element_active(polyhedron);
    }
    CellType polyhedron_type(index_t polyhedron) const {
        return single_type_ ? *single_type_ : types_[polyhedron];
    }
    const CellDescriptor& polyhedron_descriptor(index_t polyhedron) const {
        return cell_descriptor(polyhedron_type(polyhedron));
    }
    local_index_t nb_polyhedron_vertices(index_t polyhedron) const {
        return polyhedron_descriptor(polyhedron).nb_vertices;
    }
    local_index_t nb_polyhedron_facets(index_t polyhedron) const {
        return polyhedron_descriptor(polyhedron).nb_facets;
    }
    local_index_t nb_polyhedron_facet_vertices(
        const PolyhedronFacet& polyhedron_facet) const {
        return polyhedron_descriptor(polyhedron_facet.polyhedron)
            .facet_sizes[polyhedron_facet.facet_id];
    }

    index_t polyhedron_vertex(const PolyhedronVertex& polyhedron_vertex) const {
        return corner_vertex(corner_ranges().begin(polyhedron_vertex.polyhedron) +
                             polyhedron_vertex.vertex_id);
    }
    absl::Span<const index_t> polyhedron_vertices(index_t polyhedron) const {
        return element_vertices(polyhedron);
    }
    // The local index of the vertex in the polyhedron, if it is one of its
    // (inline: hot in every search around a vertex).
    std::optional<local_index_t> vertex_in_polyhedron(index_t polyhedron,
                                                      index_t vertex) const {
        const auto vertices = polyhedron_vertices(polyhedron);
        for (local_index_t local = 0; local < vertices.size(); ++local) {
            if (vertices[local] == vertex) return local;
        }
        return std::nullopt;
    }
    // The polyhedron-local index of a facet vertex.
    local_index_t polyhedron_facet_vertex_id(
        const PolyhedronFacetVertex& facet_vertex) const {
        const auto& facet = facet_vertex.polyhedron_facet;
        return polyhedron_descriptor(facet.polyhedron)
            .facet_vertices[facet.facet_id][facet_vertex.vertex_id];
    }
    index_t polyhedron_facet_vertex(const PolyhedronFacetVertex& facet_vertex) const {
        return polyhedron_vertex({facet_vertex.polyhedron_facet.polyhedron,
                                  polyhedron_facet_vertex_id(facet_vertex)});
    }
    PolyhedronFacetVertices polyhedron_facet_vertices(
        const PolyhedronFacet& polyhedron_facet) const;
    PolyhedronFacetsVertices polyhedron_facets_vertices(index_t polyhedron) const;
    PolyhedronEdgesVertices polyhedron_edges_vertices(index_t polyhedron) const;
    // The start and end vertices of the facet edge.
    std::array<index_t, 2> polyhedron_facet_edge_vertices(
        const PolyhedronFacetEdge& facet_edge) const;

    std::optional<index_t> polyhedron_adjacent(
        const PolyhedronFacet& polyhedron_facet) const {
        const auto adjacent = adjacents_[facet_slot(polyhedron_facet)];
        if (adjacent == NO_ID) return std::nullopt;
        return adjacent;
    }
    // The facet of the adjacent polyhedron that has the same vertices.
    std::optional<PolyhedronFacet> polyhedron_adjacent_facet(
        const PolyhedronFacet& polyhedron_facet) const;
    // True when the facet has no adjacent polyhedron.
    bool is_polyhedron_facet_on_border(const PolyhedronFacet& polyhedron_facet) const {
        return adjacents_[facet_ranges_.begin(polyhedron_facet.polyhedron) +
                          polyhedron_facet.facet_id] == NO_ID;
    }
    // True when a border facet contains the vertex.
    bool is_vertex_on_border(index_t vertex) const;

    // The corners of the active polyhedra at the vertex, in link order
    // (increasing polyhedron order after a compaction, then in order of
    // creation).
    PolyhedraAroundVertex polyhedra_around_vertex(index_t vertex) const;
    // The first of polyhedra_around_vertex that the predicate accepts, found
    // without building the list (searches around vertices are hot in
    // modifications).
    template <typename Predicate>
    std::optional<PolyhedronVertex> find_polyhedron_around_vertex(
        index_t vertex, Predicate&& predicate) const {
        const auto corner = incidences().find_corner(vertex, [&](index_t candidate) {
            return predicate(corner_polyhedron_vertex(candidate));
        });
        if (corner == NO_ID) return std::nullopt;
        return corner_polyhedron_vertex(corner);
    }
    // The active polyhedra having both vertices, in the order around
    // vertices[0].
    PolyhedraAroundEdge polyhedra_around_edge(
        const std::array<index_t, 2>& vertices) const;
    // Every active polyhedron facet with exactly these vertices, in any order.
    PolyhedronFacets polyhedra_from_facet_vertices(
        const PolyhedronFacetVertices& vertices) const;
    // The first of polyhedra_from_facet_vertices, if any.
    std::optional<PolyhedronFacet> polyhedron_facet_from_vertices(
        const PolyhedronFacetVertices& vertices) const;
    // A facet edge running from vertices[0] to vertices[1] (in the facet's
    // order), or else one running the other way; of the given polyhedron, or
    // of any active polyhedron around the vertices.
    std::optional<PolyhedronFacetEdge> polyhedron_facet_edge_from_vertices(
        const std::array<index_t, 2>& vertices) const;
    std::optional<PolyhedronFacetEdge> polyhedron_facet_edge_from_vertices(
        const std::array<index_t, 2>& vertices, index_t polyhedron) const;

    Point<3> polyhedron_barycenter(index_t polyhedron) const;
    Point<3> polyhedron_facet_barycenter(const PolyhedronFacet& polyhedron_facet) const;
    // Unit right-hand normal of the facet's vertex order, pointing into a
    // positively oriented polyhedron; none for a degenerate facet.
    std::optional<Vector<3>> polyhedron_facet_normal(
        const PolyhedronFacet& polyhedron_facet) const;
    // Positive for a positively oriented polyhedron (see CellDescriptor).
    double polyhedron_volume(index_t polyhedron) const;

    // The edge and facet tables are built on request and then kept up to date
    // by the builders. Enabling is a modification: do it before sharing the
    // mesh with other threads.
    void enable_edges() const;
    bool are_edges_enabled() const { return edges_ != nullptr; }
    // Throws OpenOstraMeshException when the edges are not enabled.
    const SolidEdges<3>& edges() const;
    void enable_facets() const;
    bool are_facets_enabled() const { return facets_ != nullptr; }
    // Throws OpenOstraMeshException when the facets are not enabled.
    const SolidFacets<3>& facets() const;

    AttributeManager& polyhedron_attribute_manager() const {
        return element_attributes();
    }

protected:
    // Solids whose polyhedra all have the same type store no type and no
    // offsets; the others store both.
    explicit SolidMesh(std::optional<CellType> single_type);

private:
    friend class SolidMeshBuilder<3>;

    index_t facet_slot(const PolyhedronFacet& polyhedron_facet) const {
        return facet_ranges_.begin(polyhedron_facet.polyhedron) +
               polyhedron_facet.facet_id;
    }
    PolyhedronVertex corner_polyhedron_vertex(index_t corner) const {
        const auto polyhedron = corner_ranges().element(corner);
        return {polyhedron,
                static_cast<local_index_t>(corner - corner_ranges().begin(polyhedron))};
    }
    // The facet's vertices in increasing order, padded with NO_ID.
    std::array<index_t, 4> sorted_facet_vertices(
        const PolyhedronFacet& polyhedron_facet) const;
    // The first facet of the polyhedron whose sorted vertices these are.
    std::optional<local_index_t> facet_with_sorted_vertices(
        index_t polyhedron, const std::array<index_t, 4>& sorted) const;
    std::string_view builder_name() const override { return "SolidMeshBuilder"; }
    std::string_view element_name() const override { return "polyhedron"; }
    void update_tables(index_t polyhedron, int delta) const override;
    void add_edge_uses(index_t polyhedron, int delta) const;
    void add_facet_uses(index_t polyhedron, int delta) const;
    // Calls visit with the vertices of each edge (facet, padded with NO_ID)
    // of the polyhedron, in its descriptor's order.
    template <typename Visit>
    void for_each_edge_tuple(index_t polyhedron, const Visit& visit) const {
        const auto& descriptor = polyhedron_descriptor(polyhedron);
        const auto vertices = polyhedron_vertices(polyhedron);
        for (local_index_t edge = 0; edge < descriptor.nb_edges; ++edge) {
            const auto& ends = descriptor.edge_vertices[edge];
            visit(std::array<index_t, 2>{vertices[ends[0]], vertices[ends[1]]});
        }
    }
    template <typename Visit>
    void for_each_facet_tuple(index_t polyhedron, const Visit& visit) const {
        const auto& descriptor = polyhedron_descriptor(polyhedron);
        const auto vertices = polyhedron_vertices(polyhedron);
        for (local_index_t facet = 0; facet < descriptor.nb_facets; ++facet) {
            std::array<index_t, 4> facet_vertices;
            facet_vertices.fill(NO_ID);
            for (local_index_t i = 0; i < descriptor.facet_sizes[facet]; ++i)
                facet_vertices[i] = vertices[descriptor.facet_vertices[facet][i]];
            visit(facet_vertices);
        }
    }
    void compact_element_data(const std::vector<bool>& to_delete,
                              const std::vector<index_t>& old_to_new) override;
    void remove_vertices(const std::vector<bool>& to_delete,
                         const std::vector<index_t>& old_to_new) override;

    void check_cell_type(CellType type, std::string_view caller) const;
    index_t add_polyhedron(CellType type, absl::Span<const index_t> vertices);
    void copy_from(const SolidMesh<3>& from);
    index_t compute_adjacencies();
    index_t compute_adjacencies(absl::Span<const index_t> polyhedra);
    index_t connect_replacement(absl::Span<const index_t> replaced,
                                absl::Span<const index_t> created);
    // Sets the facet's adjacency from the active polyhedra around its
    // vertices; true when more than one other facet has its vertices.
    bool connect_facet_through_links(const PolyhedronFacet& polyhedron_facet);
    void associate(const PolyhedronVertex& polyhedron_vertex, index_t vertex);
    void deactivate_polyhedron(index_t polyhedron);

    std::optional<CellType> single_type_;
    // One entry per polyhedron unless single_type_ is set.
    std::vector<CellType> types_;
    ElementRanges facet_ranges_;
    // One entry per polyhedron facet.
    std::vector<index_t> adjacents_;
    mutable std::unique_ptr<MeshEdges> edges_;
    mutable std::unique_ptr<MeshFacets> facets_;
};

using SolidMesh3D = SolidMesh<3>;

}  // namespace ostra
