#pragma once

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "frame_field/hex_set.h"
#include "platform/core/geometry/nn_search.h"

namespace ostra::detail {

// Closes one-element gaps beyond the hexahedra's border: for each border
// facet of the hexahedra present at the start, four existing vertices found
// one target size beyond its vertices (sized by the field's frame at the
// nearest solid vertex, `vertex_search` being the search over the solid's
// vertices), in the facet's block or a neighbouring one, make a new
// hexahedron on the facet, unless one with the same centre was already made
// or its centre lies in no block. The layer hexahedron is mapped to the
// first block containing its centre, and its and its neighbours' adjacencies
// are recomputed. The field's frames must carry the metric length.
struct LayerHexOptions {
    // How far from the point one target size beyond a facet vertex an
    // existing vertex may lie and still close the layer, as a share of the
    // target size.
    double outer_vertex_reach{0.2};
};
OSTRA_HYBRID_API void add_layer_hexes(const FrameField& field,
                                      const NNSearch<3>& vertex_search, HexSet& set,
                                      const LayerHexOptions& options = {});

}  // namespace ostra::detail
