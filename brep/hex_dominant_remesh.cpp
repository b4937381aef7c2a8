/*
 * Remeshes a meshed model under a constant metric through two public entry points, which differ
 * only in the callable that computes the elements. Each checks the model and metric first, then
 * remesh picks the snapshot folder and optionally works on a clone, and remesh_at_scale optionally
 * rescales before computing the elements and rebuilding the model from them. The between_phases
 * callback, when set, runs after the elements are computed, inside the sampling steps and once
 * more at the end. With an output check, the input model is replaced only when the remeshed clone
 * shows no problems.
 */
#include "brep/hex_dominant_remesh.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include "analysis/output_check.h"
#include "brep/compute_elements.h"
#include "brep/model_scale.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/remesh_from_elements.h"
#include "platform/core/model/brep_clone.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

// What tells the two entry points apart: how the elements are computed.
using ElementComputation = std::function<ExtractedElements(
    BRep&, const ConstantMetric<3>&, const internal::ElementOptions&)>;

// A model without blocks counts as meshed here: only blocks are looked at
// (check_remesh_model refuses it next).
bool is_meshed(const BRep& model) {
    const auto blocks = model.blocks();
    return std::all_of(blocks.begin(), blocks.end(), [](const Block3D& block) {
        // One block with no polyhedra is enough to make the model count as unmeshed.
        return block.mesh().nb_polyhedra() != 0;
    });
}

const ConstantMetric<3>& checked_metric(const BRep& model, const Metric<3>& metric) {
    if (!is_meshed(model)) {
        throw OstraHybridBRepException(
            0, "[hex_dominant_remesh] Input BRep should be meshed.");
    }
    // A reference dynamic_cast throws std::bad_cast for any other metric type. That check comes
    // after the meshing check, so an unmeshed model reports the meshing error first.
    return dynamic_cast<const ConstantMetric<3>&>(metric);
}

double smallest_length(const ConstantMetric<3>& metric) {
    const auto lengths = metric.grid_lengths();
    // Dereferences the minimum directly, so grid_lengths must not be empty.
    return *std::min_element(lengths.begin(), lengths.end());
}

void check_input(const BRep& model, const ConstantMetric<3>& metric,
                 const RemeshOptions& options) {
    // Without check_input the model is still checked, with topology checks off; the size check
    // below runs only when options are given.
    check_remesh_model(model, options.check_input.value_or(
                                  RemeshInputCheckOptions{.check_topology = false}));
    if (options.check_input)
        check_remesh_size(model, smallest_length(metric), *options.check_input);
}

void remesh_at_scale(BRep& model, const ConstantMetric<3>& metric,
                     const RemeshOptions& options, const ElementComputation& compute) {
    if (options.normalize_scale) {
        // The recursive call gets a rescaled metric and normalize_scale cleared, so it recurses
        // only once. The snapshot settings get the factor's reciprocal to report model units, e.g.
        // 0.25 for a factor of 4.
        const internal::ModelScale scale{model, metric};
        auto scaled = options;
        scaled.normalize_scale = false;
        scaled.sampling.snapshots.to_model_units = 1. / scale.factor();
        scaled.combining.snapshots.to_model_units = 1. / scale.factor();
        scaled.elements.parameterization.snapshot_to_model_units = 1. / scale.factor();
        remesh_at_scale(model, scale.metric(), scaled, compute);
        return;
    }
    const auto elements = compute(model, metric, options.elements);
    // Called between the two phases; the same callback is also passed on to remesh_from_elements.
    if (options.between_phases) options.between_phases();
    remesh_from_elements(model, metric, elements, options.sampling, options.combining,
                         options.between_phases);
}

// The options with the snapshots sent to `options.snapshot_folder`, created
// when missing (std::filesystem::filesystem_error when it cannot be).
RemeshOptions with_snapshot_folder(RemeshOptions options) {
    // Options arrive by value, so the caller's copy is never altered; with no folder they come
    // back unchanged.
    if (!options.snapshot_folder) return options;
    const auto& folder = *options.snapshot_folder;
    std::filesystem::create_directories(folder);
    options.elements.parameterization.snapshot_folder = folder;
    options.sampling.snapshots.folder = folder;
    options.combining.snapshots.folder = folder;
    return options;
}

void remesh(BRep& model, const ConstantMetric<3>& metric, const RemeshOptions& given,
            const ElementComputation& compute) {
    auto options = with_snapshot_folder(given);
    // The sampling steps report through the same callback as the phases.
    options.sampling.between_steps = options.between_phases;
    // Without an output check the model is remeshed in place, and a failure partway can leave it
    // changed.
    if (!options.check_output) {
        remesh_at_scale(model, metric, options, compute);
        if (options.between_phases) options.between_phases();
        return;
    }
    // The work goes on a clone, so a rejected result leaves the caller's model as it was.
    auto remeshed = clone(model);
    remesh_at_scale(remeshed, metric, options, compute);
    auto problems = find_output_problems(remeshed);
    // Retrying makes sense only when refinement was on, because with a fraction of 0 the second
    // run would repeat the first.
    if (!problems.empty() && options.elements.refinement_fraction > 0.) {
        // A safety net: the elements of the refined tetrahedra have left
        // models with a facet stage two could not close (two nested spheres
        // at 0.1, before hexahedra with an inner facet on a surface were
        // left to the tetrahedra); those of the model's own tetrahedra are
        // tried before giving up.
        auto plain = options;
        plain.elements.refinement_fraction = 0.;
        remeshed = clone(model);
        remesh_at_scale(remeshed, metric, plain, compute);
        problems = find_output_problems(remeshed);
    }
    // The problems are listed one per indented line after the message.
    if (!problems.empty()) {
        throw RemeshOutputError(absl::StrCat(
            "[hex_dominant_remesh] The remeshed model is not usable (the input is "
            "left as it was):\n  ",
            absl::StrJoin(problems, "\n  ")));
    }
    // This final callback runs in both branches, before the model is replaced here.
    if (options.between_phases) options.between_phases();
    model = std::move(remeshed);
}

}  // namespace

// Uses code 2; the unmeshed-input error in checked_metric uses 0.
RemeshOutputError::RemeshOutputError(const std::string& message)
    : OstraHybridBRepException(2, message) {}

RemeshOutputError::RemeshOutputError(RemeshOutputError&& other) noexcept = default;

RemeshOutputError::~RemeshOutputError() = default;

void hex_dominant_remesh(BRep& model, const Metric<3>& metric) {
    hex_dominant_remesh(model, metric, RemeshOptions{});
}

void hex_dominant_remesh(BRep& model, const Metric<3>& metric,
                         const RemeshOptions& options) {
    // The order is the meshed and metric check, then the input checks, then the remesh.
    const auto& constant_metric = checked_metric(model, metric);
    check_input(model, constant_metric, options);
    remesh(model, constant_metric, options,
           [](BRep& scaled, const ConstantMetric<3>& scaled_metric,
              const internal::ElementOptions& elements) {
               return internal::compute_elements(scaled, scaled_metric, elements);
           });
}

void hex_dominant_remesh_following_attribute(BRep& model, const Metric<3>& metric,
                                             std::string_view attribute_name) {
    hex_dominant_remesh_following_attribute(model, metric, attribute_name,
                                            RemeshOptions{});
}

void hex_dominant_remesh_following_attribute(BRep& model, const Metric<3>& metric,
                                             std::string_view attribute_name,
                                             const RemeshOptions& options) {
    const auto& constant_metric = checked_metric(model, metric);
    check_input(model, constant_metric, options);
    // The attribute is checked only when input checking is requested.
    if (options.check_input) check_remesh_attribute(model, attribute_name);
    remesh(model, constant_metric, options,
           [attribute_name](BRep& scaled, const ConstantMetric<3>& scaled_metric,
                            const internal::ElementOptions& elements) {
               return internal::compute_elements_with_attribute(scaled, scaled_metric,
                                                                attribute_name, elements);
           });
}

}  // namespace ostra
