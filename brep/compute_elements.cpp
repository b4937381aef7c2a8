#include "brep/compute_elements.h"

#include <algorithm>
#include <memory>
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

// A frame field on the model's tetrahedra and its parameterization, kept
// while the size search may go on. The smoother goes once the frames are
// saved in the field: its solver's levels would otherwise stay through the
// parameterization, the peak of the whole computation (a quarter of a
// gigabyte on 1.8M tetrahedra). `tetrahedra` tells the phases apart where
// both the model's own tetrahedra and the refined ones are tried ("" or ",
// refined tetrahedra").
class FieldElements {
public:
    FieldElements(BRep& model, const ConstantMetric<3>& metric,
                  std::optional<std::string_view> attribute_name,
                  const ElementOptions& options, std::string tetrahedra)
        : field_(model), tetrahedra_(std::move(tetrahedra)) {
        {
            const ProgressLogger phase{0, "Frame field" + tetrahedra_};
            FrameFieldSmoother smoother{field_};
            smooth_for_elements(smoother, attribute_name);
        }
        parameterization_ = std::make_unique<FrameFieldParameterization>(
            field_, metric, options.parameterization);
    }

    // The elements of the whole size search, or of its first size only
    // (further_sizes() then goes on).
    ExtractedElements elements(bool first_size_only) {
        {
            const ProgressLogger phase{0, "Parameterization" + tetrahedra_};
            if (first_size_only) {
                parameterization_->compute_first_size();
            } else {
                parameterization_->compute_parameterization();
            }
        }
        return extracted();
    }

    // The elements of a further size when the search keeps one.
    std::optional<ExtractedElements> further_sizes() {
        {
            const ProgressLogger phase{0, "Further sizes" + tetrahedra_};
            if (!parameterization_->search_further_sizes()) return std::nullopt;
        }
        return extracted();
    }

private:
    ExtractedElements extracted() {
        ProgressLogger phase{0, "Hexahedra" + tetrahedra_};
        auto elements = parameterization_->extract_elements();
        index_t nb_hexahedra = 0;
        for (const auto& block : elements.brep.blocks())
            nb_hexahedra += block.mesh().nb_polyhedra();
        phase.set_result(absl::StrCat(nb_hexahedra, " hexahedra in the element model"));
        return elements;
    }

    FrameField field_;
    std::string tetrahedra_;
    std::unique_ptr<FrameFieldParameterization> parameterization_;
};

// Flat walls a target size or two thick can lose their single layer of
// hexahedra on the finer tetrahedra (the parameterization's integer levels
// fall elsewhere across them), hence both computations and the better kept.
// With choose_tetrahedra_at_first_size, the two are compared at the first
// size factor and only the better one searches the others.
ExtractedElements elements_of(BRep& model, const ConstantMetric<3>& metric,
                              std::optional<std::string_view> attribute_name,
                              const ElementOptions& options) {
    if (options.refinement_fraction <= 0.)
        return FieldElements{model, metric, attribute_name, options, ""}.elements(false);
    const bool first_size_only = options.choose_tetrahedra_at_first_size;
    const auto searched_further = [](FieldElements& field, ExtractedElements elements) {
        auto further = field.further_sizes();
        return further ? std::move(*further) : std::move(elements);
    };
    // The copy is taken before the frame field refines the model next to its features.
    auto refined = clone(model);
    auto plain = std::make_unique<FieldElements>(model, metric, attribute_name, options, "");
    auto elements = plain->elements(first_size_only);
    if (!first_size_only) plain.reset();
    const auto plain_kept = [&] {
        return plain ? searched_further(*plain, std::move(elements)) : std::move(elements);
    };
    if (blocks_volume(elements.brep) >=
        options.refinement_below_coverage * blocks_volume(refined))
        return plain_kept();
    const auto lengths = metric.grid_lengths();
    const auto nb_splits =
        refine_long_edges(refined, options.refinement_fraction *
                                       *std::min_element(lengths.begin(), lengths.end()));
    if (nb_splits == 0) return plain_kept();
    auto fine = std::make_unique<FieldElements>(refined, metric, attribute_name, options,
                                                ", refined tetrahedra");
    auto refined_elements = fine->elements(first_size_only);
    // A lattice covers the same volume either way, up to the rounding of the
    // sum: the model's own tetrahedra are kept then (the gmsh box at 0.05 loses
    // 5 of its 8000 hexahedra on the refined ones).
    constexpr double rounding = 1e-9;
    if (blocks_volume(refined_elements.brep) <=
        blocks_volume(elements.brep) * (1. + rounding)) {
        fine.reset();
        return plain_kept();
    }
    plain.reset();
    if (first_size_only) refined_elements = searched_further(*fine, std::move(refined_elements));
    // The field refers to the copy, which is moved into the model.
    fine.reset();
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
