#include "brep/compute_elements.h"

#include <algorithm>
#include <optional>
#include <string>

#include <absl/strings/str_cat.h>

#include "frame_field/frame_field_parameterization.h"
#include "frame_field/long_edge_refinement.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/model/blocks_volume.h"
#include "platform/core/model/brep_clone.h"

namespace ostra::internal {
namespace {

// The smoother goes once the frames are saved in the field: its solver's
// levels would otherwise stay through the parameterization, the peak of the
// whole computation (a quarter of a gigabyte on 1.8M tetrahedra).
// `tetrahedra` tells the phases apart where both the model's own tetrahedra
// and the refined ones are tried ("" or ", refined tetrahedra").
ExtractedElements field_elements(BRep& model, const ConstantMetric<3>& metric,
                                 std::optional<std::string_view> attribute_name,
                                 const ElementOptions& options,
                                 const std::string& tetrahedra = {}) {
    FrameField field{model};
    {
        const ProgressLogger phase{0, "Frame field" + tetrahedra};
        FrameFieldSmoother smoother{field};
        smooth_for_elements(smoother, attribute_name);
    }
    FrameFieldParameterization parameterization{field, metric, options.parameterization};
    {
        const ProgressLogger phase{0, "Parameterization" + tetrahedra};
        parameterization.compute_parameterization();
    }
    ProgressLogger phase{0, "Hexahedra" + tetrahedra};
    auto elements = parameterization.extract_elements();
    index_t nb_hexahedra = 0;
    for (const auto& block : elements.brep.blocks())
        nb_hexahedra += block.mesh().nb_polyhedra();
    phase.set_result(absl::StrCat(nb_hexahedra, " hexahedra in the element model"));
    return elements;
}

// Flat walls a target size or two thick can lose their single layer of
// hexahedra on the finer tetrahedra (the parameterization's integer levels
// fall elsewhere across them), hence both computations and the better kept.
ExtractedElements elements_of(BRep& model, const ConstantMetric<3>& metric,
                              std::optional<std::string_view> attribute_name,
                              const ElementOptions& options) {
    if (options.refinement_fraction <= 0.)
        return field_elements(model, metric, attribute_name, options);
    // The copy is taken before the frame field refines the model next to its features.
    auto refined = clone(model);
    auto elements = field_elements(model, metric, attribute_name, options);
    if (blocks_volume(elements.brep) >=
        options.refinement_below_coverage * blocks_volume(refined))
        return elements;
    const auto lengths = metric.grid_lengths();
    const auto nb_splits =
        refine_long_edges(refined, options.refinement_fraction *
                                       *std::min_element(lengths.begin(), lengths.end()));
    if (nb_splits == 0) return elements;
    auto refined_elements =
        field_elements(refined, metric, attribute_name, options, ", refined tetrahedra");
    // A lattice covers the same volume either way, up to the rounding of the
    // sum: the model's own tetrahedra are kept then (the gmsh box at 0.05 loses
    // 5 of its 8000 hexahedra on the refined ones).
    constexpr double rounding = 1e-9;
    if (blocks_volume(refined_elements.brep) <=
        blocks_volume(elements.brep) * (1. + rounding))
        return elements;
    model = std::move(refined);
    return refined_elements;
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
