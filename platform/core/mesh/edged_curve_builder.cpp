/*
 * The heap counterpart of the public constructor; the builder keeps only a reference to the mesh.
 */
#include "platform/core/mesh/edged_curve_builder.h"

namespace ostra {

std::unique_ptr<EdgedCurveBuilder<3>> EdgedCurveBuilder<3>::create(EdgedCurve<3>& mesh) {
    return std::unique_ptr<EdgedCurveBuilder>{new EdgedCurveBuilder{mesh}};
}

}  // namespace ostra
