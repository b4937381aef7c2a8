#pragma once

#include <cstddef>

#include "brep/sampling/hybrid_sampling_data.h"
#include "common/export.h"

namespace ostra::internal {

// The decimation keeps the old vertices of curved lines (their removal
// would move the line), so an element line edge may end up with old line
// vertices between the two vertices standing for its ends, and its
// quadrangles and hexahedra then cannot be made. For each element line edge
// whose ends are at most `max_edges` line edges apart with only untagged
// vertices (no corner, no sampled vertex) between them, on a line bounding
// two surfaces or more (not a seam), collapses each of those vertices into
// the nearer end, nearest first, as long as the model stays valid; the ones
// left after the first refused collapse stay. Returns the number of element
// line edges made whole.
OSTRA_HYBRID_API index_t collapse_line_strays(HybridSamplingData<BRep>& data,
                                              std::size_t max_edges);

}  // namespace ostra::internal
