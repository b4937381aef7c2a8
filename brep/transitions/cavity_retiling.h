#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

struct CavityRetilingOptions {
    // Tetrahedra below this quality (tetrahedron_quality) are retiled...
    double max_quality{0.1};
    // ...and so are those with a facet leaning more than this many degrees
    // from the line joining its cells' centres (non_orthogonality).
    double max_non_orthogonality{65};
};

// Retiles the poor tetrahedra of every block (meshes HybridSolid3D) with a
// ball of cells around them filled from one point. A sliver between
// vertices that other cells hold in place (hexahedra, pyramid bases, lines,
// surfaces) has no flip or single vertex move that clears it; a ball of
// cells joined to a better point does. For each poor tetrahedron, in index
// order, a ball grows from it (TetrahedronCavity) until the point sees its
// outer facets well (triangles as tetrahedra of max_quality, quadrangles as
// pyramids rated 0.3), taking in tetrahedra, and pyramids across their side
// triangles, whose bases come back as pyramids on the point. The points
// tried: each of the tetrahedron's vertices, which stays and need not see
// the facets through it (a generalised flip); then a new vertex (or the
// ball's one inner vertex, moved) at the mean of the tetrahedron's and its
// neighbours' vertices, at its centre and in front of each of its facets,
// each settled by compass steps. The best filling is taken when it rates
// above the cells it replaces: a rating is the lowest of the worst
// tetrahedron quality per max_quality, the worst pyramid rating per 0.3
// (times the same), and (90 - most leaning facet) per
// (90 - max_non_orthogonality), the facets counted against each other and
// against the cells around. Outer facets, lines and surfaces, and so the
// volume, stay; hexahedra are never taken in.
OSTRA_HYBRID_API void retile_poor_cavities(const BRep& model, BRepBuilder& builder,
                                           const CavityRetilingOptions& options);

}  // namespace ostra::internal
