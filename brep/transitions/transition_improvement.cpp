#include "brep/transitions/transition_improvement.h"

#include "brep/transitions/cap_removal.h"
#include "brep/transitions/cavity_retiling.h"
#include "brep/transitions/flat_pyramid_removal.h"
#include "brep/transitions/free_vertex_smoothing.h"
#include "brep/transitions/orthogonality_flips.h"
#include "brep/transitions/pyramid_pair_merging.h"
#include "brep/transitions/sliver_removal.h"

namespace ostra::internal {
namespace {

constexpr int NB_ROUNDS = 2;

// The smoothing of every run; `max_non_orthogonality` 0 for the runs that
// only see the cells' shapes. The hexahedra's volume budget is spread
// evenly over the runs, so that the last ones still have some.
FreeVertexSmoothingOptions smoothing(const TransitionImprovementOptions& options,
                                     double max_non_orthogonality) {
    const int nb_runs = NB_ROUNDS + (options.flat_pyramid_quality > 0 ? 1 : 0) +
                        (options.max_non_orthogonality > 0 ? 1 : 0);
    return {.max_quality = options.smoothing_quality,
            .max_non_orthogonality = max_non_orthogonality,
            .max_hexahedron_vertex_quality = options.hexahedron_vertex_quality,
            .min_hexahedron_jacobian = options.min_hexahedron_jacobian,
            .max_hexahedron_volume_loss = options.max_hexahedron_volume_loss / nb_runs};
}

void improve_free_vertices(const BRep& model, BRepBuilder& builder,
                           const TransitionImprovementOptions& options,
                           const ReferenceGeometry* reference) {
    if (options.smoothing_quality <= 0) return;
    smooth_free_vertices(model, builder, smoothing(options, 0), reference);
    if (options.sliver_quality > 0)
        remove_slivers(model, builder, options.sliver_quality);
}

}  // namespace

void improve_transitions(const BRep& model, BRepBuilder& builder,
                         const TransitionImprovementOptions& options,
                         const ReferenceGeometry* reference) {
    if (options.pyramid_pair_quality > 0)
        merge_pyramid_pairs(model, builder, options.pyramid_pair_quality);
    if (options.sliver_quality > 0) {
        remove_slivers(model, builder, options.sliver_quality);
        remove_boundary_caps(model, builder, options.sliver_quality);
    }
    // A flip frees vertex moves and a move frees flips: a second round
    // still finds some.
    for (int round = 0; round < NB_ROUNDS; ++round)
        improve_free_vertices(model, builder, options, reference);
    if (options.flat_pyramid_quality > 0) {
        remove_flat_pyramids(model, builder,
                             {.min_pyramid_quality = options.flat_pyramid_quality,
                              .min_tetrahedron_quality = options.sliver_quality,
                              .max_split_volume_share = options.max_split_volume_share});
        improve_free_vertices(model, builder, options, reference);
    }
    // Last, as the moves above only see the cells' shapes: flips, then the
    // free vertices moved for the facets' lean too, which frees more flips.
    if (options.max_non_orthogonality > 0) {
        const OrthogonalityFlipOptions flips{
            .max_non_orthogonality = options.max_non_orthogonality,
            .min_tetrahedron_quality = options.orthogonal_flip_quality};
        flip_non_orthogonal_facets(model, builder, flips);
        if (options.smoothing_quality > 0) {
            smooth_free_vertices(model, builder,
                                 smoothing(options, options.max_non_orthogonality),
                                 reference);
            flip_non_orthogonal_facets(model, builder, flips);
        }
        if (options.cavity_quality > 0) {
            retile_poor_cavities(
                model, builder,
                {.max_quality = options.cavity_quality,
                 .max_non_orthogonality = options.max_non_orthogonality});
        }
    }
}

}  // namespace ostra::internal
