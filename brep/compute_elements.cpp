#include "brep/compute_elements.h"

#include <optional>

#include <absl/strings/str_cat.h>

#include "frame_field/frame_field_parameterization.h"
#include "platform/core/basic/progress_logger.h"

namespace ostra::internal {
namespace {

// The smoother goes once the frames are saved in the field: its solver's
// levels would otherwise stay through the parameterization, the peak of the
// whole computation (a quarter of a gigabyte on 1.8M tetrahedra).
ExtractedElements elements_of(BRep& model, const ConstantMetric<3>& metric,
                              std::optional<std::string_view> attribute_name,
                              const ElementOptions& options) {
    FrameField field{model};
    {
        const ProgressLogger phase{0, "Frame field"};
        FrameFieldSmoother smoother{field};
        smooth_for_elements(smoother, attribute_name);
    }
    FrameFieldParameterization parameterization{field, metric, options.parameterization};
    {
        const ProgressLogger phase{0, "Parameterization"};
        parameterization.compute_parameterization();
    }
    ProgressLogger phase{0, "Hexahedra"};
    auto elements = parameterization.extract_elements();
    index_t nb_hexahedra = 0;
    for (const auto& block : elements.brep.blocks())
        nb_hexahedra += block.mesh().nb_polyhedra();
    phase.set_result(absl::StrCat(nb_hexahedra, " hexahedra in the element model"));
    return elements;
}

}  // namespace

void smooth_for_elements(FrameFieldSmoother& smoother,
                         std::optional<std::string_view> attribute_name) {
    if (attribute_name) smoother.add_gradient_constraint(*attribute_name, 0.4);
    smoother.add_brep_constraint(1.0);
    smoother.smooth_frame_field();
}

ExtractedElements compute_elements(BRep& model, const ConstantMetric<3>& metric) {
    return elements_of(model, metric, std::nullopt, ElementOptions{});
}

ExtractedElements compute_elements(BRep& model, const ConstantMetric<3>& metric,
                                   const ElementOptions& options) {
    return elements_of(model, metric, std::nullopt, options);
}

ExtractedElements compute_elements_with_attribute(BRep& model,
                                                  const ConstantMetric<3>& metric,
                                                  std::string_view attribute_name) {
    return elements_of(model, metric, attribute_name, ElementOptions{});
}

ExtractedElements compute_elements_with_attribute(BRep& model,
                                                  const ConstantMetric<3>& metric,
                                                  std::string_view attribute_name,
                                                  const ElementOptions& options) {
    return elements_of(model, metric, attribute_name, options);
}

}  // namespace ostra::internal
