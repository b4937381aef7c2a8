#pragma once

#include <optional>
#include <vector>

#include <absl/types/span.h>

#include "common/export.h"
#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// Vertices the sampling left where an element quadrangle or edge needs none
// (inside a quadrangle, on a side between two corners) are collapsed into
// element vertices, which stay where they are.

// Collapses `unique_vertex` into the nearest of `targets` for which the
// collapse keeps the model valid. Vertices standing for element vertices
// (outputs of `element_vertices`) are never collapsed. Returns whether it
// was.
bool collapse_into_nearest(BRepGeometricModifier& modifier,
                           const BijectiveMapping<index_t, index_t>& element_vertices,
                           index_t unique_vertex, absl::Span<const index_t> targets);

// The same; when no target can take the vertex, its neighbours held by
// surfaces and blocks only (and standing for no element vertex) are
// collapsed into it, one at a time and at most `max_cleared`, until one can.
// A neighbour on a surface goes only where the surface keeps its shape
// within `neighbour_deviation` times the distance it travels (0: exactly,
// infinity: anywhere): the clearing may not free the vertex after all, and on a
// curved surface each unchecked neighbour cuts a chord into the solid.
// Returns whether the vertex was collapsed.
OSTRA_HYBRID_API bool collapse_clearing_neighbours(
    BRepGeometricModifier& modifier,
    const BijectiveMapping<index_t, index_t>& element_vertices, index_t unique_vertex,
    absl::Span<const index_t> targets, index_t max_cleared, double neighbour_deviation);

// The unique vertices strictly between `from` and `to` along a line of the
// model holding both, nearest `from` first; none when no line joins them
// within `max_edges` edges.
OSTRA_HYBRID_API std::optional<std::vector<index_t>> line_vertices_between(
    const BRep& model, index_t from, index_t to, std::size_t max_edges);

}  // namespace ostra::internal
