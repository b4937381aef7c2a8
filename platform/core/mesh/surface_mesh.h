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
#include "platform/core/mesh/element_mesh.h"
#include "platform/core/mesh/mesh_edges.h"
#include "platform/core/mesh/mesh_element_indices.h"

namespace ostra {

template <index_t D>
class SurfaceMesh;
template <index_t D>
class SurfaceMeshBuilder;

using PolygonsAroundVertex = absl::InlinedVector<PolygonVertex, 10>;
using PolygonEdges = absl::InlinedVector<PolygonEdge, 2>;

// A mesh of polygons. Polygon edge j runs from polygon vertex j to j + 1
// (cyclically); a polygon's normal is the right-hand normal of its vertex
// order. Adjacency is stored per polygon edge. Every corner of an active
// polygon is linked to its vertex (see polygons_around_vertex); the queries
// around a vertex or an edge see active polygons only (see ElementMesh).
template <>
class OPENOSTRA_API SurfaceMesh<3> : public ElementMesh {
public:
    index_t nb_polygons() const { return nb_elements(); }
    local_index_t nb_polygon_vertices(index_t polygon) const {
        return static_cast<local_index_t>(corner_ranges().size(polygon));
    }
    bool is_polygon_active(index_t polygon) const { return is_element_active(polygon); }
    local_index_t nb_polygon_edges(index_t polygon) const {
        return nb_polygon_vertices(polygon);
    }

    index_t polygon_vertex(const PolygonVertex& polygon_vertex) const {
        return corner_vertex(corner(polygon_vertex));
    }
    absl::Span<const index_t> polygon_vertices(index_t polygon) const {
        return element_vertices(polygon);
    }
    PolygonVertex next_polygon_vertex(const PolygonVertex& polygon_vertex) const;
    PolygonVertex previous_polygon_vertex(const PolygonVertex& polygon_vertex) const;
    // The edge's start and end vertices.
    std::array<index_t, 2> polygon_edge_vertices(const PolygonEdge& polygon_edge) const;

    std::optional<index_t> polygon_adjacent(const PolygonEdge& polygon_edge) const;
    // The edge of the adjacent polygon that has the same two vertices.
    std::optional<PolygonEdge> polygon_adjacent_edge(
        const PolygonEdge& polygon_edge) const;
    // True when the edge has no adjacent polygon.
    bool is_edge_on_border(const PolygonEdge& polygon_edge) const;
    // True when a polygon edge starting or ending at the vertex is on the border.
    bool is_vertex_on_border(index_t vertex) const;

    // The corners of the active polygons at the vertex, in link order
    // (increasing polygon order after a compaction, then in order of
    // creation).
    PolygonsAroundVertex polygons_around_vertex(index_t vertex) const;
    // The active polygon edge running from vertices[0] to vertices[1], if any.
    std::optional<PolygonEdge> polygon_edge_from_vertices(
        const std::array<index_t, 2>& vertices) const;
    // Every active polygon edge joining the two vertices, in either direction.
    PolygonEdges polygons_from_edge_vertices(
        const std::array<index_t, 2>& vertices) const;

    Point<3> polygon_barycenter(index_t polygon) const;
    // Unit right-hand normal; none for a degenerate polygon.
    std::optional<Vector<3>> polygon_normal(index_t polygon) const;
    // Unit area-weighted mean of the normals of the polygons around the
    // vertex; none when there are none or they cancel out.
    std::optional<Vector<3>> polygon_vertex_normal(index_t vertex) const;
    double polygon_area(index_t polygon) const;
    double edge_length(const PolygonEdge& polygon_edge) const;

    // The edge table is built on request and then kept up to date by the
    // builders. Enabling is a modification: do it before sharing the mesh
    // with other threads.
    void enable_edges() const;
    bool are_edges_enabled() const { return edges_ != nullptr; }
    // Throws OpenOstraMeshException when the edges are not enabled.
    const SurfaceEdges<3>& edges() const;

    AttributeManager& polygon_attribute_manager() const { return element_attributes(); }

protected:
    explicit SurfaceMesh(ElementRanges ranges) : ElementMesh(std::move(ranges)) {}

private:
    friend class SurfaceMeshBuilder<3>;

    index_t corner(const PolygonVertex& polygon_vertex) const {
        return corner_ranges().begin(polygon_vertex.polygon) + polygon_vertex.vertex_id;
    }
    index_t corner(const PolygonEdge& polygon_edge) const {
        return corner_ranges().begin(polygon_edge.polygon) + polygon_edge.edge_id;
    }
    PolygonVertex corner_polygon_vertex(index_t corner) const;
    // Twice the area times the unit normal (Newell's method).
    Vector<3> polygon_area_normal(index_t polygon) const;
    std::string_view builder_name() const override { return "SurfaceMeshBuilder"; }
    std::string_view element_name() const override { return "polygon"; }
    void update_tables(index_t polygon, int delta) const override;
    void compact_element_data(const std::vector<bool>& to_delete,
                              const std::vector<index_t>& old_to_new) override;
    void remove_vertices(const std::vector<bool>& to_delete,
                         const std::vector<index_t>& old_to_new) override;

    void check_polygon_size(std::size_t size, std::string_view caller) const;
    index_t add_polygon(absl::Span<const index_t> vertices);
    void copy_from(const SurfaceMesh<3>& from);
    void set_polygon_vertex(const PolygonVertex& polygon_vertex, index_t vertex);
    index_t compute_adjacencies();
    index_t compute_adjacencies(absl::Span<const index_t> polygons);
    void deactivate_polygon(index_t polygon);

    // One entry per polygon corner (= polygon edge).
    std::vector<index_t> adjacents_;
    mutable std::unique_ptr<MeshEdges> edges_;
};

using SurfaceMesh3D = SurfaceMesh<3>;

}  // namespace ostra
