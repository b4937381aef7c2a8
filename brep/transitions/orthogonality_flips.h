#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

struct OrthogonalityFlipOptions {
    // Facets leaning more than this (non_orthogonality, degrees) from the
    // line joining their cells' centres are flipped away where possible.
    double max_non_orthogonality{65};
    // No flip leaves a tetrahedron below this quality (tetrahedron_quality)
    // unless one it replaces was already lower.
    double min_tetrahedron_quality{0.1};
};

// Flips the tetrahedra of every block (meshes HybridSolid3D) where one of
// their facets leans too far from the line joining its two cells' centres.
// For such a tetrahedron, each edge removal around its edges (rings of at
// most seven; BlockFlips::plan_edge_removal) and each 2-3 flip of its facets
// against another tetrahedron is rated by the most leaning facet of the
// tetrahedra it makes, against their neighbours and between themselves; the
// lowest is taken when it is below that of the tetrahedra it replaces and no
// new tetrahedron falls below the quality floor (or below the worst
// replaced, if lower). Facets and edges on lines and surfaces stay.
// Tetrahedra are taken in index order, twice.
OSTRA_HYBRID_API void flip_non_orthogonal_facets(const BRep& model, BRepBuilder& builder,
                                                 const OrthogonalityFlipOptions& options);

}  // namespace ostra::internal
