#pragma once

#include <absl/container/fixed_array.h>

#include <vector>

#include "brep/block_combining.h"
#include "brep/pyramid_layer.h"
#include "brep/surface_combining.h"
#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/chord_balancing.h"
#include "platform/remeshing/reference_geometry.h"

namespace ostra::internal {

// The second half of a remesh, on the model left by the sampling phase:
// quadrangles and hexahedra of the element model are found among the model's
// triangles and tetrahedra (through `sampled_mapping`, from element-model
// unique vertices to those of the sampled model, brought to the final model
// by `updated` then `renumbered`), built, and closed with pyramids. Writes
// "quad.vx_brep" and "hex.vx_brep" into the working directory.
OSTRA_HYBRID_API void run_combining_phase(
    BRep& model, const ExtractedElements& elements,
    const BijectiveMapping<index_t, index_t>& sampled_mapping,
    const absl::FixedArray<index_t>& updated, const std::vector<index_t>& renumbered);

// How the combining phase may differ from its plain sequence.
// Default-constructed: as the overload without options.
struct CombiningPhaseOptions {
    SurfaceCombiningOptions surfaces;
    BlockCombiningOptions blocks;
    PyramidLayerOptions pyramids;
    // Once the blocks are combined, the surfaces are searched again, then
    // the blocks: the flips that made the hexahedra free swaps and collapses
    // that failed before, and the hexahedra standing on the quadrangles found
    // then follow.
    bool search_again_after_blocks{false};
    // At the end, tetrahedra of lower quality (tetrahedron_quality) are
    // improved by edge removal, and those lying on a surface by two
    // triangles are given to the surface (see remove_boundary_caps); 0
    // leaves them.
    double sliver_quality{0};
    // Then the vertices that only tetrahedra and pyramids hold move where
    // their worst cell gets better when it is below this (see
    // smooth_free_vertices; on lines and curved surfaces only with the
    // shape they had before the remesh); 0 leaves them.
    double smoothing_quality{0};
    // Last, the vertices of curved lines and surfaces move so that the
    // edges and polygons straddle the shape the model had before the remesh
    // (balance_chords; needs that shape): without, a curved part loses the
    // volume its chords cut off.
    bool balance_chords{false};
    ChordBalancingOptions chords{};
    // The factor that brings the model back to its own units in the
    // snapshots, when the remesh runs it at another scale.
    double snapshot_scale{1.};

    static CombiningPhaseOptions best() {
        return {.surfaces = {.collapse_inner_vertices = true,
                             .nb_swap_passes = 8,
                             .collapse_fan_vertices = true,
                             .collapse_blocking_vertices = true,
                             .relocate_fan_vertices = true,
                             .collapse_surface_fan_vertices = true,
                             .nb_cleared_neighbours = 3,
                             .cleared_neighbour_deviation = 0.1,
                             .nb_repair_rounds = 2,
                             .one_sided_pyramid_quality = 0.2},
                .blocks = BlockCombiningOptions::best(),
                .pyramids = PyramidLayerOptions::best(),
                .search_again_after_blocks = true,
                .sliver_quality = 0.1,
                .smoothing_quality = 0.3,
                .balance_chords = true};
    }
};

OSTRA_HYBRID_API void run_combining_phase(
    BRep& model, const ExtractedElements& elements,
    const BijectiveMapping<index_t, index_t>& sampled_mapping,
    const absl::FixedArray<index_t>& updated, const std::vector<index_t>& renumbered,
    const CombiningPhaseOptions& options, const ReferenceGeometry* reference = nullptr);

}  // namespace ostra::internal
