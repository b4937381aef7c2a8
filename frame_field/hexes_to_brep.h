#pragma once

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "frame_field/frame_field.h"
#include "frame_field/hex_set.h"

namespace ostra::detail {

// Builds the element model from the extracted hexahedra (their mesh is
// released on the way): one unique vertex per hexahedron vertex; each input
// block's hexahedra, with corners outside it pulled onto it; then the
// corners, line vertices and edges, surface vertices and quadrangles of the
// hexahedra lying on the input features within a fifth of the target size
// (the field's frame at vertex 0, scaled by 0.2; frames carry the metric
// length), with their points moved onto the features.
// Throws OstraHybridFrameFieldException "[HexesToBRep::build_corners] Corner
// found several times" (code 1, payload the corner's Point<3>) when two
// unique vertices lie near one input corner; std::bad_cast when an input
// block is not tetrahedral or an input surface not triangulated.
OSTRA_HYBRID_API ExtractedElements build_element_model(const FrameField& field, HexSet set);

}  // namespace ostra::detail
