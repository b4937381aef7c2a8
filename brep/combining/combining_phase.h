#pragma once

#include <absl/container/fixed_array.h>

#include <vector>

#include "brep/combining/block_combining.h"
#include "brep/combining/surface_combining.h"
#include "brep/snapshot.h"
#include "brep/transitions/pyramid_layer.h"
#include "brep/transitions/transition_improvement.h"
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
    // Once the element hexahedra are closed by pyramids, groups of the
    // tetrahedra left whose union is a hexahedron with a smallest scaled
    // Jacobian of at least this become one (combine_tetrahedra_into_hexes),
    // closed by pyramids in turn; 0 leaves the tetrahedra as they are. Where
    // the element model is empty (around singular curves, next to curved
    // walls) the tetrahedra then still hold some hexahedra.
    double free_hexes_min_scaled_jacobian{0};
    // Once the element hexahedra are built, groups of up to this many missed
    // neighbours whose tetrahedra the facets around them enclose become
    // hexahedra all the same (build_enclosed_hexes), when each reaches
    // enclosed_hexes_min_scaled_jacobian; 0 leaves them to the tetrahedra.
    index_t enclosed_hexes_max_group_size{0};
    double enclosed_hexes_min_scaled_jacobian{0};
    PyramidLayerOptions pyramids;
    // Once the blocks are combined, the surfaces are searched again, then
    // the blocks: the flips that made the hexahedra free swaps and collapses
    // that failed before, and the hexahedra standing on the quadrangles found
    // then follow.
    bool search_again_after_blocks{false};
    // At the end, the tetrahedra and pyramids between the hexahedra are
    // improved (improve_transitions).
    TransitionImprovementOptions transitions;
    // Last, the vertices of curved lines and surfaces move so that the
    // edges and polygons straddle the shape the model had before the remesh
    // (balance_chords; needs that shape): without, a curved part loses the
    // volume its chords cut off.
    bool balance_chords{false};
    ChordBalancingOptions chords{};
    Snapshots snapshots{};

    static CombiningPhaseOptions best() {
        return {.surfaces = SurfaceCombiningOptions::best(),
                .blocks = BlockCombiningOptions::best(),
                .free_hexes_min_scaled_jacobian = 0.5,
                .enclosed_hexes_max_group_size = 8,
                .enclosed_hexes_min_scaled_jacobian = 0.5,
                .pyramids = PyramidLayerOptions::best(),
                .search_again_after_blocks = true,
                .transitions = TransitionImprovementOptions::best(),
                .balance_chords = true,
                // Hexahedra laid flat on a tube 2.5 target sizes in radius
                // cut off more than three rounds give back (the torus at
                // 0.14: 1.6e-3 of its volume after three, 4e-6 after eight).
                // Eight rounds of moves each keeping nine tenths of a
                // tetrahedron's quality would take a 0.12 one to 0.05: the
                // solvers' floor of 0.1 holds over all of them.
                .chords = {.nb_rounds = 8, .min_tetrahedron_quality = 0.1}};
    }
};

OSTRA_HYBRID_API void run_combining_phase(
    BRep& model, const ExtractedElements& elements,
    const BijectiveMapping<index_t, index_t>& sampled_mapping,
    const absl::FixedArray<index_t>& updated, const std::vector<index_t>& renumbered,
    const CombiningPhaseOptions& options, const ReferenceGeometry* reference = nullptr);

}  // namespace ostra::internal
