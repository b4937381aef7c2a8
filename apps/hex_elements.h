#pragma once

#include <ostream>

#include "brep/compute_elements.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// The hexahedral element model of a model meshed with tetrahedra for one
// target size everywhere (the frame field refines `brep` next to its
// features), with its size and duration reported on `progress`. The
// library's debug snapshots are written into a temporary folder that is
// removed afterwards, so the working directory stays clean.
ExtractedElements compute_hex_elements(BRep& brep, double target_size,
                                       const internal::ElementOptions& options,
                                       std::ostream& progress);

// The input's groups on the element model: each member replaced by the
// element component made from it (members without one are left out).
PhysicalGroups element_model_groups(const PhysicalGroups& groups,
                                    const ExtractedElements& elements);

}  // namespace ostra
