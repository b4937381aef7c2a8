#pragma once

#include <array>
#include <vector>

#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/model/brep.h"

namespace ostra {

// The elements of the component meshes whose vertices are given unique
// vertices. Each result has one entry per component that has at least one
// such element, in the order the components appear among the first unique
// vertex's component mesh vertices; each component's elements are listed
// once, in the order met around those vertices. Throw OpenOstraException for
// a unique vertex that does not exist.

struct ComponentMeshPolygons {
    // Polygons of surfaces.
    LinkedHashMap<uuid, std::vector<index_t>> surface_polygons;
    // Polyhedron facets of blocks; a facet between two polyhedra is listed
    // once for each.
    LinkedHashMap<uuid, std::vector<PolyhedronFacet>> block_facets;
};

// The polygons and polyhedron facets whose vertices are exactly the given
// unique vertices (in any order).
OPENOSTRA_API ComponentMeshPolygons
component_mesh_polygons(const BRep& model, absl::Span<const index_t> unique_vertices);

namespace detail {

// Per line, the edges joining the two unique vertices.
OPENOSTRA_API LinkedHashMap<uuid, std::vector<index_t>> line_component_mesh_edges(
    const BRep& model, const std::array<index_t, 2>& unique_vertices);
// Per surface, the polygon edges joining the two unique vertices, in either
// direction (an edge between two polygons is listed once for each).
OPENOSTRA_API LinkedHashMap<uuid, std::vector<PolygonEdge>> surface_component_mesh_edges(
    const BRep& model, const std::array<index_t, 2>& unique_vertices);
// Per surface, the polygons whose vertices are exactly the given unique
// vertices (in any order).
OPENOSTRA_API LinkedHashMap<uuid, std::vector<index_t>> surface_component_mesh_polygons(
    const BRep& model, absl::Span<const index_t> unique_vertices);

}  // namespace detail
}  // namespace ostra
