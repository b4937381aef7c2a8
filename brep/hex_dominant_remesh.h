#pragma once

#include <string_view>

#include "brep/combining/combining_phase.h"
#include "brep/compute_elements.h"
#include "brep/sampling/sampling_phase.h"
#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/remeshing/metric.h"

namespace ostra {

// Remeshes `model` in place into a conforming hex-dominant mesh sized by
// `metric`: the model's vertices are resampled along the hexahedra extracted
// from a frame field, then triangles are combined into quadrangles,
// tetrahedra into hexahedra, and the transitions closed with pyramids.
// Writes the debug snapshots "hexes.vx_hso3d", "param.vx_brep",
// "decim.vx_brep", "relax.vx_brep", "quad.vx_brep" and "hex.vx_brep" into the
// working directory.
// Throws OstraHybridBRepException (code 0) when a block has no polyhedron,
// then std::bad_cast when `metric` is not a ConstantMetric<3>; the model is
// untouched in both cases. Later errors leave it as far as the remesh got.
// OstraHybridBRepLibrary::initialize() must have been called.
OSTRA_HYBRID_API void hex_dominant_remesh(BRep& model, const Metric<3>& metric);

// As hex_dominant_remesh, the frame field also following the gradient of the
// blocks' double vertex attribute `attribute_name`.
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
    // the same whatever its unit; the snapshots show the scaled model.
    bool normalize_scale{false};

    static RemeshOptions best() {
        return {internal::ElementOptions::for_remesh(),
                internal::SamplingPhaseOptions::best(),
                internal::CombiningPhaseOptions::best(), true};
    }
};

OSTRA_HYBRID_API void hex_dominant_remesh(BRep& model, const Metric<3>& metric,
                                          const RemeshOptions& options);
OSTRA_HYBRID_API void hex_dominant_remesh_following_attribute(
    BRep& model, const Metric<3>& metric, std::string_view attribute_name,
    const RemeshOptions& options);

}  // namespace ostra
