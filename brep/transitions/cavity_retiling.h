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

// Retiles the poor tetrahedra of every block (meshes HybridSolid3D) around
// a vertex inside them. A sliver between vertices that other cells hold in
// place (hexahedra, pyramid bases, lines, surfaces) has no flip or vertex
// move that clears it; a new vertex near it, joined to every outer triangle
// of a ball of tetrahedra around it, does. For each poor tetrahedron, in
// index order, a few points are tried (the mean of its and its neighbours'
// vertices, its own centre): from each, the ball grows from the tetrahedron
// until the point sees all its outer triangles (TetrahedronCavity; the
// ball's one inner vertex, if any, moves to the point instead of a new
// one). The best filling is taken when it rates above the tetrahedra it
// replaces: a rating is the lower of the worst quality per max_quality and
// of (90 - most leaning facet) per (90 - max_non_orthogonality), the facets
// counted against each other and against the cells around. Outer triangles,
// lines and surfaces, and so the volume, stay.
OSTRA_HYBRID_API void retile_poor_cavities(const BRep& model, BRepBuilder& builder,
                                           const CavityRetilingOptions& options);

}  // namespace ostra::internal
