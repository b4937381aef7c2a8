#pragma once

#include <string>

#include "analysis/mesh_quality.h"

namespace ostra {

// Draws into one PNG file the polyhedra cut by the horizontal plane through
// the model's middle (seen from above, coloured by type), the report's
// counts and the histograms of the scaled Jacobians and the tetrahedron
// quality. Throws OpenOstraException when the file cannot be written.
OSTRA_HYBRID_API void draw_quality_png(const BRep& model, const MeshQualityReport& report,
                                       const std::string& path);

}  // namespace ostra
