#pragma once

#include <string_view>

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra::internal {

// The hexahedral element model of `model` (whose blocks are meshed with
// tetrahedra; the frame field refines them next to the features): a frame
// field smoothed along the model's lines and surfaces, integrated into a
// parameterization sized by `metric`, and the hexahedra of its integer grid
// built into a model with the input's components. Errors of the frame-field
// library propagate.
OSTRA_HYBRID_API ExtractedElements compute_elements(BRep& model,
                                                    const ConstantMetric<3>& metric);

// As compute_elements, the field also following (weight 0.4) the gradient of
// the blocks' double vertex attribute `attribute_name`.
OSTRA_HYBRID_API ExtractedElements compute_elements_with_attribute(
    BRep& model, const ConstantMetric<3>& metric, std::string_view attribute_name);

}  // namespace ostra::internal
