#include "brep/hex_dominant_remesh.h"

#include <algorithm>

#include "brep/compute_elements.h"
#include "brep/model_scale.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/remesh_from_elements.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

// A model without blocks counts as meshed: only blocks are looked at.
bool is_meshed(const BRep& model) {
    const auto blocks = model.blocks();
    return std::all_of(blocks.begin(), blocks.end(), [](const Block3D& block) {
        return block.mesh().nb_polyhedra() != 0;
    });
}

const ConstantMetric<3>& checked_input(const BRep& model, const Metric<3>& metric) {
    if (!is_meshed(model)) {
        throw OstraHybridBRepException(
            0, "[hex_dominant_remesh] Input BRep should be meshed.");
    }
    return dynamic_cast<const ConstantMetric<3>&>(metric);
}

RemeshOptions without_normalization(RemeshOptions options) {
    options.normalize_scale = false;
    return options;
}

}  // namespace

void hex_dominant_remesh(BRep& model, const Metric<3>& metric) {
    hex_dominant_remesh(model, metric, RemeshOptions{});
}

void hex_dominant_remesh(BRep& model, const Metric<3>& metric,
                         const RemeshOptions& options) {
    const auto& constant_metric = checked_input(model, metric);
    if (options.normalize_scale) {
        const internal::ModelScale scale{model, constant_metric};
        hex_dominant_remesh(model, scale.metric(), without_normalization(options));
        return;
    }
    const auto elements =
        internal::compute_elements(model, constant_metric, options.elements);
    remesh_from_elements(model, metric, elements, options.sampling, options.combining);
}

void hex_dominant_remesh_following_attribute(BRep& model, const Metric<3>& metric,
                                             std::string_view attribute_name) {
    hex_dominant_remesh_following_attribute(model, metric, attribute_name,
                                            RemeshOptions{});
}

void hex_dominant_remesh_following_attribute(BRep& model, const Metric<3>& metric,
                                             std::string_view attribute_name,
                                             const RemeshOptions& options) {
    const auto& constant_metric = checked_input(model, metric);
    if (options.normalize_scale) {
        const internal::ModelScale scale{model, constant_metric};
        hex_dominant_remesh_following_attribute(model, scale.metric(), attribute_name,
                                                without_normalization(options));
        return;
    }
    const auto elements = internal::compute_elements_with_attribute(
        model, constant_metric, attribute_name, options.elements);
    remesh_from_elements(model, metric, elements, options.sampling, options.combining);
}

}  // namespace ostra
