#pragma once

#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>
#include <absl/types/span.h>

#include <array>

#include "platform/core/mesh/hybrid_solid.h"

namespace ostra::internal {

// A new cell's vertices: four for a tetrahedron, five for a pyramid, in
// their descriptors' order.
using CellVertices = absl::InlinedVector<index_t, 5>;

// How far the facets of cells standing in the place of `old_cells` (the
// same region, the same outer facets) would lean from the lines joining
// their cells' centres (non_orthogonality, degrees): the largest over their
// facets against each other and against the cells around the region.
// `point` gives each vertex's position, so that a replacement may hold a
// vertex the solid has not yet.
double most_leaning_facet(const HybridSolid<3>& solid,
                          absl::Span<const index_t> old_cells,
                          absl::Span<const CellVertices> cells,
                          absl::FunctionRef<const Point<3>&(index_t)> point);

// The same for tetrahedra.
double most_leaning_facet(const HybridSolid<3>& solid,
                          absl::Span<const index_t> old_cells,
                          absl::Span<const std::array<index_t, 4>> tetrahedra,
                          absl::FunctionRef<const Point<3>&(index_t)> point);

}  // namespace ostra::internal
