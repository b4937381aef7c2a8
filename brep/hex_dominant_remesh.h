#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "brep/combining/combining_phase.h"
#include "brep/compute_elements.h"
#include "brep/remesh_input_check.h"
#include "brep/sampling/sampling_phase.h"
#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/metric.h"

namespace ostra {

// The names of the debug snapshots a remesh writes, in the order written.
inline constexpr std::array<std::string_view, 6> remesh_snapshot_names{
    "hexes.vx_hso3d", "param.vx_brep", "decim.vx_brep",
    "relax.vx_brep",  "quad.vx_brep",  "hex.vx_brep"};

// Remeshes `model` in place into a conforming hex-dominant mesh sized by
// `metric`: the model's vertices are resampled along the hexahedra extracted
// from a frame field, then triangles are combined into quadrangles,
// tetrahedra into hexahedra, and the transitions closed with pyramids.
// Writes the debug snapshots "hexes.vx_hso3d", "param.vx_brep",
// "decim.vx_brep", "relax.vx_brep", "quad.vx_brep" and "hex.vx_brep" into the
// working directory.
// Throws OstraHybridBRepException (code 0) when a block has no polyhedron,
// then std::bad_cast when `metric` is not a ConstantMetric<3>, then
// RemeshInputError when the model has no block or a block not meshed with
// tetrahedra, or a coordinate that is not finite; the model is untouched in
// these cases. Later errors leave it as far as the remesh got.
// OstraHybridBRepLibrary::initialize() must have been called.
OSTRA_HYBRID_API void hex_dominant_remesh(BRep& model, const Metric<3>& metric);

// As hex_dominant_remesh, the frame field also following the gradient of the
// blocks' double vertex attribute `attribute_name` (the options overload
// throws RemeshInputError when no block has it).
OSTRA_HYBRID_API void hex_dominant_remesh_following_attribute(
    BRep& model, const Metric<3>& metric, std::string_view attribute_name);

// How the options overloads remesh. Default-constructed: exactly as the
// overloads without options; best(): the settings measured best (more
// hexahedra on curved models), which the tool and the Python module use.
struct RemeshOptions {
    internal::ElementOptions elements;
    internal::SamplingPhaseOptions sampling;
    internal::CombiningPhaseOptions combining;
    // The remesh runs on the model brought to a reference scale (exactly, by
    // a power of two) and scaled back at the end, so that a part is meshed
    // the same whatever its unit; the snapshots show the model in its own
    // units (but "hexes.vx_hso3d", the parameterization's own).
    bool normalize_scale{false};
    // What is checked of the model and the target size before anything is
    // done (RemeshInputError otherwise); none: only what nothing can be
    // computed without (blocks of tetrahedra, finite coordinates).
    std::optional<RemeshInputCheckOptions> check_input;
    // The remesh works on a copy of the model, which replaces it only when
    // find_output_problems finds nothing (RemeshOutputError otherwise): the
    // caller gets a usable mesh or the model as it was, whatever fails.
    bool check_output{false};
    // Where the debug snapshots go (created when missing); none: the
    // working directory.
    std::optional<std::filesystem::path> snapshot_folder;
    // Called on the caller's thread after the element computation, inside
    // the sampling phase between its steps (SamplingPhaseOptions::
    // between_steps), after it and, once the result is complete (and
    // checked), before it replaces the model: an exception it throws, such as a
    // caller's request to stop, ends the remesh there, with the model as it
    // was when check_output is on. Empty: nothing is called.
    std::function<void()> between_phases{};

    static RemeshOptions best() {
        return {internal::ElementOptions::for_remesh(),
                internal::SamplingPhaseOptions::best(),
                internal::CombiningPhaseOptions::best(),
                true,
                RemeshInputCheckOptions{},
                true,
                std::nullopt};
    }
};

// A remesh whose result fails the output check: the message lists the
// problems. Code 2. The model is left as it was.
class OSTRA_HYBRID_API RemeshOutputError : public OstraHybridBRepException {
public:
    explicit RemeshOutputError(const std::string& message);
    RemeshOutputError(RemeshOutputError&& other) noexcept;
    ~RemeshOutputError() override;
};

OSTRA_HYBRID_API void hex_dominant_remesh(BRep& model, const Metric<3>& metric,
                                          const RemeshOptions& options);
OSTRA_HYBRID_API void hex_dominant_remesh_following_attribute(
    BRep& model, const Metric<3>& metric, std::string_view attribute_name,
    const RemeshOptions& options);

}  // namespace ostra
