#pragma once

#include <cstddef>
#include <vector>

#include "brep/sampling/hybrid_sampling_data.h"
#include "common/export.h"

namespace ostra::internal {

// Remeshes every block of the sampled model: first a vertex at every vertex
// of its element-model block (inserted in the tetrahedron hosting it, or found
// among the vertices an earlier sampler mapped), recorded in the data's
// mapping; then an advancing front fills the rest by the metric, seeded with
// the block's tagged vertices and the element hexahedra's centres, starting
// from the block's border and the border facets of the element hexahedra.
// Points no tetrahedron takes are dropped. Every vertex placed is tagged.
// Needs the surfaces sampled.
// Throws std::out_of_range for a block without element block or host
// mapping, and std::bad_cast for a block that is not tetrahedral.
OSTRA_HYBRID_API void sample_blocks(HybridSamplingData<BRep>& data);

// As sample_blocks, with the element hexahedra's lattice continued
// `lattice_layers` steps into the rest of each block (grown_lattice_points,
// dropped nearer than `lattice_clearance` steps to the border or to another
// point) inserted and tagged between the element vertices and the front, so
// that the front fills only what the lattice leaves. Returns the unique
// vertices of the lattice points placed, in order.
OSTRA_HYBRID_API std::vector<index_t> sample_blocks(HybridSamplingData<BRep>& data,
                                                    std::size_t lattice_layers,
                                                    double lattice_clearance);

}  // namespace ostra::internal
