/*
 * Runs the sampling phase on a BRep in a fixed order: the corner, line, surface and block samplers
 * fill the hybrid data, then the model is decimated, optionally cleared of stray line vertices,
 * relaxed, cleaned and released. The data's modifier tracks every change, so the updated vertex
 * table is read before the clean renumbers, and the element mapping is moved out last.
 */
#include "brep/sampling/sampling_phase.h"

#include "brep/sampling/block_sampling.h"
#include "brep/sampling/corner_line_sampling.h"
#include "brep/sampling/hybrid_sampling_data.h"
#include "brep/sampling/line_stray_collapse.h"
#include "brep/sampling/surface_sampling.h"
#include "brep/snapshot.h"
#include "platform/background/decimate_background_brep.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/remeshing/relax_blocks.h"
#include "platform/remeshing/relax_surfaces.h"

namespace ostra::internal {
namespace {

void decimate(HybridSamplingData<BRep>& data,
              BackgroundBRepGeometricConstraintModifier& modifier,
              const BackgroundBRepAllNonMacroVertex& decimation_operator,
              const Snapshots& snapshots) {
    // The progress has a single step, counted once the decimation returns.
    ProgressLogger progress{0, "Decimation", 1};
    decimate_background_brep(modifier, decimation_operator);
    progress.increment();
    Logger::debug("\"End decimate\"", " = ", "End decimate");
    save_snapshot(data.model().clone_brep(), "decim.vx_brep", snapshots);
}

void relax(HybridSamplingData<BRep>& data, const SamplingPhaseOptions& options,
           const ReferenceGeometry* reference) {
    const ProgressLogger phase{0, "Relaxation"};
    // The out side of the mapping holds the sampled-model indices of the vertices standing for
    // element vertices, gathered in recording order. They are locked before every relaxer runs.
    if (options.keep_element_vertices || reference != nullptr) {
        std::vector<index_t> element_vertices;
        for (const auto& [element_vertex, sampled_vertex] :
             data.unique_vertices_mapping().in_map()) {
            element_vertices.push_back(sampled_vertex);
        }
        data.modifier().lock_unique_vertices(element_vertices);
    }
    // relax_model needs the original shape, which exists only when adapt_edge_lengths made one.
    // between_steps runs after each of its passes.
    if (reference != nullptr) {
        ModelRelaxerOptions relaxer;
        relaxer.after_pass = options.between_steps;
        relax_model(data.model().brep(), data.modifier(), data.metric(), *reference,
                    relaxer);
    }
    relax_blocks(data.model().brep(), data.modifier());
    relax_surfaces(data.model().brep(), data.modifier(),
                   SurfaceRelaxerOptions<3>{false, true, 0});
}

// Maps every current unique vertex through the modifier. value() throws std::bad_optional_access
// for any vertex the modifier no longer tracks, so no NO_ID is left once this returns.
absl::FixedArray<index_t> updated_unique_vertices(HybridSamplingData<BRep>& data) {
    absl::FixedArray<index_t> updated(data.model().brep().nb_unique_vertices(), NO_ID);
    for (index_t unique_vertex = 0; unique_vertex < updated.size(); ++unique_vertex) {
        updated[unique_vertex] =
            data.modifier().updated_unique_vertex(unique_vertex).value();
    }
    return updated;
}

}  // namespace

SampledModel sampling_phase(BRep& model, const Metric<3>& metric,
                            const ExtractedElements& elements) {
    return sampling_phase(model, metric, elements, SamplingPhaseOptions{});
}

SampledModel sampling_phase(BRep& model, const Metric<3>& metric,
                            const ExtractedElements& elements,
                            const SamplingPhaseOptions& options) {
    save_snapshot(elements.brep, "param.vx_brep", options.snapshots);
    // The model's shape before sampling changes it.
    const auto reference = options.adapt_edge_lengths
                               ? std::make_shared<const ReferenceGeometry>(model)
                               : nullptr;
    HybridSamplingData<BRep> data{model, metric, elements};
    {
        // The scope closes the Resampling progress phase before the callback and the decimation
        // run.
        const ProgressLogger phase{0, "Resampling"};
        sample_corners(data);
        sample_lines(data);
        sample_surfaces(data);
        sample_blocks(data);
    }
    if (options.between_steps) options.between_steps();
    // The decimation's modifier and operator live as long as the model they
    // work on is held by the data.
    BackgroundBRepGeometricConstraintModifier constraint_modifier{
        data.model(), data.modifier(), data.builder(),
        BRepGeometricConstraintModifier::Constraints{
            ConstraintModifier::BORDER_CONSTRAINT}};
    const BackgroundBRepAllNonMacroVertex decimation_operator{data.model()};
    decimate(data, constraint_modifier, decimation_operator, options.snapshots);
    if (options.between_steps) options.between_steps();
    // 0 skips the stray collapse. For example, best() passes 4, so element line edges whose ends
    // are up to four line edges apart are cleared.
    if (options.max_stray_line_edges > 0) {
        const auto nb_cleared = collapse_line_strays(data, options.max_stray_line_edges);
        Logger::debug("[SamplingPhase] Element line edges cleared of old vertices: ",
                      nb_cleared);
    }
    relax(data, options, reference.get());
    // updated is filled while the modifier still matches the model. clean_model then renumbers,
    // and its old-to-new table is moved in on the next line.
    SampledModel result{{}, updated_unique_vertices(data), {}, reference};
    result.renumbered = std::move(data.clean_model().unique_vertices);
    data.release_model();
    // After the release, the final snapshot is written from `model` directly rather than through
    // the data.
    save_snapshot(model, "relax.vx_brep", options.snapshots);
    // Moved out last; the data is not used afterwards, so its emptied mapping is never read.
    result.unique_vertices_mapping = std::move(data.unique_vertices_mapping());
    return result;
}

}  // namespace ostra::internal
