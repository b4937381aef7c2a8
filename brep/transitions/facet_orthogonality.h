#pragma once

#include <absl/types/span.h>

#include "common/export.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra::internal {

// What a finite-volume solver's mesh check measures at a facet between two
// cells: how far the line joining the cells' centres leans from the facet's
// normal. Solvers correct the flux across a leaning facet explicitly, and
// refuse meshes where it leans too far (snappyHexMesh's limit is 65 degrees).

// The centre such a solver gives a cell: its volume centroid, each facet cut
// into triangles around the mean of its vertices (exact for planar facets);
// a tetrahedron's is the mean of its corners.
OSTRA_HYBRID_API Point<3> cell_centre(const CellDescriptor& descriptor,
                                      absl::Span<const Point<3>> corners);
OSTRA_HYBRID_API Point<3> cell_centre(const SolidMesh<3>& mesh, index_t polyhedron);

// Whether a solver can cut the facet (its points in cycle order) into
// triangles fanning from one of its vertices, each making a tetrahedron of
// the same side with the centre of a cell on it, the other side with the
// centre of the cell beyond (if any), none thinner than a small share of
// their sum. Solvers integrate over these tetrahedra and refuse a facet
// with no such vertex: a warped quadrangle between two flat cells may have
// none (its two cells want it cut by different diagonals).
OSTRA_HYBRID_API bool fans_between_centres(absl::Span<const Point<3>> facet,
                                           const Point<3>& centre,
                                           const Point<3>* other_centre);

// The angle, in degrees, between the facet's normal (its points in cycle
// order) and the line joining the centres of the cells on its two sides: 0
// when the line crosses it square, 90 when it runs in its plane.
OSTRA_HYBRID_API double non_orthogonality(absl::Span<const Point<3>> facet,
                                          const Point<3>& centre,
                                          const Point<3>& other_centre);

}  // namespace ostra::internal
