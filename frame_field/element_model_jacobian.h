#pragma once

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "frame_field/frame_field.h"
#include "frame_field/hex_set.h"

namespace ostra::detail {

// Which hexahedra build_element_model_above leaves out of the element model.
struct ElementModelChecks {
    // When positive, those whose scaled Jacobian falls below this once their
    // vertices are moved onto the features: a vertex moved onto a curved
    // surface can fold a hexahedron that the filters judged sound.
    double min_jacobian{0.};
    // When positive, those that leave the solid by more than this share of
    // a segment between two of their corners (StraddlingHexes): they
    // straddle a hole or a notch narrower than themselves.
    double max_departure_share{0.};
};

// The element model of the set (as build_element_model), without the
// hexahedra that fail the checks in it: while the model has some, they are
// removed from the set (remove_hexes) and the model built again. The set ends
// up holding the hexahedra of the returned model.
OSTRA_HYBRID_API ExtractedElements build_element_model_above(
    const FrameField& field, HexSet& set, const ElementModelChecks& checks);

}  // namespace ostra::detail
