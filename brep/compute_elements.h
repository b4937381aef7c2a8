#pragma once

#include <limits>
#include <optional>
#include <string_view>

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "frame_field/frame_field_parameterization.h"
#include "frame_field/frame_field_smoother.h"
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

// How the options overload of compute_elements computes. Default-constructed:
// exactly as compute_elements without options; best(): the settings measured
// best on curved models (more of their volume covered by hexahedra).
struct ElementOptions {
    ParameterizationOptions parameterization;
    // When above 0, the elements are also computed on a copy of the model
    // whose tetrahedra are split until no edge is longer than this fraction
    // of the metric's smallest length (refine_long_edges: the copy keeps the
    // model's components and shape), where the field and the
    // parameterization resolve walls only a few target sizes across or in
    // radius; when those elements cover more volume, the refined copy
    // replaces the model and its elements are returned.
    double refinement_fraction{0.};
    // The refined copy is computed only when the elements of the model's own
    // tetrahedra cover less than this fraction of its blocks' volume: above
    // it, the refined ones could cover at most the rest more (a lattice-shaped
    // part covered whole is then computed once). Infinite: always computed.
    double refinement_below_coverage{std::numeric_limits<double>::infinity()};
    // With the refined copy and size factors, the model's own tetrahedra and
    // the refined ones are compared at the first factor, and only the better
    // of the two searches the others: the search costs a parameterization and
    // an extraction per factor, and searching both sets doubles it (a fifth
    // to a quarter of a whole remesh of the gmsh cylinder, torus and holed
    // part of 30k tetrahedra). Not in best() nor for_remesh(): the set
    // better at the first factor is not always the better one at its best
    // factor, where the size search gains most. The varied torus at 0.2
    // covers 41 % instead of 51 %, and the plate with holes meshed at 0.1
    // keeps 91.9 % of its volume in hexahedra instead of 94.5 % once
    // remeshed at 0.1.
    bool choose_tetrahedra_at_first_size{false};

    static ElementOptions best() {
        return {ParameterizationOptions::best(), 1., 0.995};
    }

    // For a remesh that follows the elements: no two hexahedra of the
    // element model overlap (each of their vertices becomes a model vertex,
    // and an overlapping pair asks for two meshes in one place).
    static ElementOptions for_remesh() {
        auto options = best();
        options.parameterization.settle_folded_pairs = true;
        return options;
    }
};

OSTRA_HYBRID_API ExtractedElements compute_elements(BRep& model,
                                                    const ConstantMetric<3>& metric,
                                                    const ElementOptions& options);

// As compute_elements, the field also following (weight 0.4) the gradient of
// the blocks' double vertex attribute `attribute_name`.
OSTRA_HYBRID_API ExtractedElements compute_elements_with_attribute(
    BRep& model, const ConstantMetric<3>& metric, std::string_view attribute_name);
OSTRA_HYBRID_API ExtractedElements compute_elements_with_attribute(
    BRep& model, const ConstantMetric<3>& metric, std::string_view attribute_name,
    const ElementOptions& options);

// The smoothing both build on: the gradient constraint of the named
// attribute (weight 0.4) when there is one, then the model-boundary
// constraint (weight 1.0), then smooth_frame_field().
OSTRA_HYBRID_API void smooth_for_elements(FrameFieldSmoother& smoother,
                                          std::optional<std::string_view> attribute_name);

}  // namespace ostra::internal
