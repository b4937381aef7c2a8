#pragma once

#include <absl/container/inlined_vector.h>

#include <compare>

#include "platform/core/basic/common.h"

namespace ostra {

// References to an element's local parts: which element, and which of its
// vertices, edges or facets (local numbering of the cell types in
// cell_descriptor.h; polygon edge j runs from polygon vertex j to j + 1).

struct EdgeVertex {
    index_t edge{NO_ID};
    local_index_t vertex_id{NO_LID};
    auto operator<=>(const EdgeVertex&) const = default;
};

struct PolygonEdge;

struct PolygonVertex {
    PolygonVertex() = default;
    PolygonVertex(index_t polygon_in, local_index_t vertex_id_in)
        : polygon(polygon_in), vertex_id(vertex_id_in) {}
    // The starting vertex of the edge.
    explicit PolygonVertex(const PolygonEdge& edge);
    auto operator<=>(const PolygonVertex&) const = default;

    index_t polygon{NO_ID};
    local_index_t vertex_id{NO_LID};
};

struct PolygonEdge {
    PolygonEdge() = default;
    PolygonEdge(index_t polygon_in, local_index_t edge_id_in)
        : polygon(polygon_in), edge_id(edge_id_in) {}
    // The edge starting at the vertex.
    explicit PolygonEdge(const PolygonVertex& vertex)
        : polygon(vertex.polygon), edge_id(vertex.vertex_id) {}
    auto operator<=>(const PolygonEdge&) const = default;

    index_t polygon{NO_ID};
    local_index_t edge_id{NO_LID};
};

inline PolygonVertex::PolygonVertex(const PolygonEdge& edge)
    : polygon(edge.polygon), vertex_id(edge.edge_id) {}

struct PolyhedronVertex {
    index_t polyhedron{NO_ID};
    local_index_t vertex_id{NO_LID};
    auto operator<=>(const PolyhedronVertex&) const = default;
};

struct PolyhedronFacet {
    index_t polyhedron{NO_ID};
    local_index_t facet_id{NO_LID};
    auto operator<=>(const PolyhedronFacet&) const = default;
};

// Vertex `vertex_id` in the facet's own vertex order.
struct PolyhedronFacetVertex {
    PolyhedronFacet polyhedron_facet;
    local_index_t vertex_id{NO_LID};
    auto operator<=>(const PolyhedronFacetVertex&) const = default;
};

// Edge `edge_id` of the facet runs from facet vertex edge_id to edge_id + 1.
struct PolyhedronFacetEdge {
    PolyhedronFacet polyhedron_facet;
    local_index_t edge_id{NO_LID};
    auto operator<=>(const PolyhedronFacetEdge&) const = default;
};

// The vertices of one polyhedron facet, in the facet's order.
using PolyhedronFacetVertices = absl::InlinedVector<index_t, 4>;

}  // namespace ostra
