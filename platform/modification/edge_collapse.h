#pragma once

#include <optional>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Whether BRepGeometricModifier::collapse_edge(unique_vertex_from,
// unique_vertex_to, point) keeps the model valid:
// - `from` is no corner vertex, and in every line, surface and block holding
//   it, `to` is there too, joined to it by an edge of an active element (so
//   a line vertex collapses only along its line, a surface vertex only
//   within its surface);
// - the link condition holds in each of those components (the vertices and
//   edges linked to both ends are those linked to the edge), so no line,
//   surface or block changes its topology;
// - `point` keeps `to` on its features (at its corner's point, on its lines'
//   edges and its surfaces' triangles around the two vertices);
// - no remaining element around either vertex, in any component, changes
//   its exact orientation or becomes flat.
// False for equal or missing unique vertices.
OPENOSTRA_API bool is_collapse_edge_valid(const BRep& model, index_t unique_vertex_from,
                                          index_t unique_vertex_to,
                                          const Point<3>& point);

namespace detail {

// The vertex of the component's mesh standing for `unique_vertex_to` that an
// active element shares with the mesh vertex `from`, if any.
OPENOSTRA_API std::optional<index_t> collapse_partner(const BRep& model,
                                                      const ComponentID& component,
                                                      index_t from,
                                                      index_t unique_vertex_to);

}  // namespace detail
}  // namespace ostra
