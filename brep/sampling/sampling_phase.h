#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "absl/container/fixed_array.h"
#include "brep/snapshot.h"
#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/metric.h"
#include "platform/remeshing/reference_geometry.h"
#include "platform/remeshing/relax_model.h"

namespace ostra::internal {

// What the sampling phase leaves for the combining phase.
struct SampledModel {
    // Element-model unique vertex (in) to the unique vertex of the sampled
    // model standing for it (out), as numbered before decimation.
    BijectiveMapping<index_t, index_t> unique_vertices_mapping;
    // Per unique vertex after relaxation, its index after the modifications
    // made through the modifier.
    absl::FixedArray<index_t> updated{0};
    // Old-to-new unique vertices of the final clean (NO_ID for removed ones).
    std::vector<index_t> renumbered;
    // The shape of the model's lines and surfaces before sampling changed
    // them, when the relaxation slid vertices back onto it (none otherwise).
    std::shared_ptr<const ReferenceGeometry> reference;
};

// Remeshes `model` in place so that its meshes have a vertex at every vertex
// of the element model, metric samples elsewhere, then decimates, relaxes,
// cleans and releases it. Writes "param.vx_brep" (the element model),
// "decim.vx_brep" (the model after decimation) and "relax.vx_brep" (the model
// at the end) into the working directory.
// Throws what the samplers throw, and std::bad_optional_access when the
// modifier has lost track of a unique vertex.
// How the sampling phase may differ from its plain sequence.
struct SamplingPhaseOptions {
    // Relaxation leaves the vertices standing for element vertices where they
    // are, so that the hexahedra built on them keep the element model's shape.
    bool keep_element_vertices{false};
    // Relaxation first brings the edges to the metric's target length and
    // slides line and surface vertices along the model's original shape
    // (relax_model); the vertices standing for element vertices are then
    // locked whatever keep_element_vertices says, so that no collapse merges
    // them and no split cuts an edge between two of them.
    bool adapt_edge_lengths{false};
    // After the decimation, the old vertices it kept on curved lines between
    // the two ends of an element line edge, up to this many line edges
    // apart, are collapsed into those ends (collapse_line_strays), so that
    // the quadrangles along the line can be made; 0 leaves them.
    std::size_t max_stray_line_edges{0};
    Snapshots snapshots{};
    // Called after the samplers, after the decimation and after each pass of
    // the relaxation that adapts the edge lengths: what it throws (a caller's
    // request to stop) ends the phase there. Empty: nothing is called.
    std::function<void()> between_steps{};

    static SamplingPhaseOptions best() {
        return {.keep_element_vertices = true,
                .adapt_edge_lengths = true,
                .max_stray_line_edges = 4};
    }
};

OSTRA_HYBRID_API SampledModel sampling_phase(BRep& model, const Metric<3>& metric,
                                             const ExtractedElements& elements,
                                             const SamplingPhaseOptions& options);
OSTRA_HYBRID_API SampledModel sampling_phase(BRep& model, const Metric<3>& metric,
                                             const ExtractedElements& elements);

}  // namespace ostra::internal
