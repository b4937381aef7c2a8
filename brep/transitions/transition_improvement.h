#pragma once

#include "brep/transitions/flat_pyramid_removal.h"
#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/remeshing/reference_geometry.h"

namespace ostra::internal {

// How the cells between the hexahedra are improved once the pyramid layer
// is built. Default-constructed: left as they are.
struct TransitionImprovementOptions {
    // First, pyramids standing back to back on a quadrangle become four
    // tetrahedra around the edge joining their apexes where each reaches
    // this quality (merge_pyramid_pairs), so that the moves below may take
    // the quadrangle's edges; 0 leaves them.
    double pyramid_pair_quality{0};
    // Tetrahedra of lower quality (tetrahedron_quality) are improved by edge
    // removal, and those lying on a surface by two triangles are given to the
    // surface (see remove_slivers and remove_boundary_caps); 0 leaves them.
    double sliver_quality{0};
    // Then the vertices that only tetrahedra and pyramids hold move where
    // their worst cell gets better when it is below this (see
    // smooth_free_vertices; on lines and curved surfaces only with the shape
    // they had before the remesh), and the slivers are looked at again, in
    // two rounds; 0 leaves them.
    double smoothing_quality{0};
    // With smoothing, the vertices hexahedra share with tetrahedra and
    // pyramids move too when their worst cell is below
    // hexahedron_vertex_quality (0 keeps them where they are), no hexahedron
    // falling below a smallest scaled Jacobian of min_hexahedron_jacobian
    // (nor below where it stood, if lower), and the hexahedra of a block
    // losing at most max_hexahedron_volume_loss of its volume over all the
    // smoothing runs (FreeVertexSmoothingOptions).
    double hexahedron_vertex_quality{0};
    double min_hexahedron_jacobian{0};
    double max_hexahedron_volume_loss{0};
    // Then a pyramid rated below this (pyramid_rating) on a hexahedron's
    // facet costs that hexahedron when the split leaves no tetrahedron below
    // sliver_quality, within a budget of the block's volume, worst pyramids
    // first (remove_flat_pyramids); the free vertices and slivers are then
    // improved again around the new vertices. 0 keeps the hexahedra.
    double flat_pyramid_quality{0};
    double max_split_volume_share{0};
    // Last, tetrahedra with a facet leaning more than this many degrees from
    // the line joining its cells' centres (what solvers call
    // non-orthogonality) are flipped where that lowers their most leaning
    // facet and leaves no tetrahedron below orthogonal_flip_quality
    // (flip_non_orthogonal_facets); then, with smoothing_quality, the free
    // vertices move for such facets as for their worst cells
    // (smooth_free_vertices) and the flips run again. 0 leaves them. best()
    // keeps a margin below snappyHexMesh's 65 degrees.
    double max_non_orthogonality{0};
    double orthogonal_flip_quality{0};
    // After those, the tetrahedra below cavity_quality or with a facet
    // leaning more than max_non_orthogonality are retiled with a ball of
    // cells around them (retile_poor_cavities) where that rates better:
    // slivers and leaning tetrahedra held by hexahedra, pyramids, lines and
    // surfaces, that no flip or single vertex move clears. best() keeps a
    // margin over 0.1 for the chord balancing after, which may take a tenth
    // of a cell's rating. 0 leaves them.
    double cavity_quality{0};

    static TransitionImprovementOptions best() {
        return {.pyramid_pair_quality = 0.2,
                .sliver_quality = 0.3,
                .smoothing_quality = 0.5,
                .hexahedron_vertex_quality = 0.4,
                .min_hexahedron_jacobian = 0.7,
                .max_hexahedron_volume_loss = 0.001,
                .flat_pyramid_quality = 0.3,
                .max_split_volume_share = 0.008,
                .max_non_orthogonality = 60,
                .orthogonal_flip_quality = 0.1,
                .cavity_quality = 0.12};
    }
};

// The tetrahedra and pyramids of the model's blocks (meshes HybridSolid3D)
// improved as `options` say; hexahedra change only where a flat pyramid
// costs one, or where their vertices move with the transition's.
OSTRA_HYBRID_API void improve_transitions(const BRep& model, BRepBuilder& builder,
                                          const TransitionImprovementOptions& options,
                                          const ReferenceGeometry* reference = nullptr);

}  // namespace ostra::internal
