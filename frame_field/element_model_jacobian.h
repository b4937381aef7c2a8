#pragma once

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "frame_field/frame_field.h"
#include "frame_field/hex_set.h"

namespace ostra::detail {

// The element model of the set (as build_element_model), without the
// hexahedra whose scaled Jacobian falls below `min_jacobian` once their
// vertices are moved onto the features: while the model has some, they are
// removed from the set (remove_hexes) and the model built again. A vertex
// moved onto a curved surface can fold a hexahedron that the filters judged
// sound. The set ends up holding the hexahedra of the returned model.
OSTRA_HYBRID_API ExtractedElements build_element_model_above(const FrameField& field,
                                                             HexSet& set,
                                                             double min_jacobian);

}  // namespace ostra::detail
