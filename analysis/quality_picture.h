#pragma once

#include <string>

#include "analysis/mesh_quality.h"

namespace ostra {

// Draws into one PNG file three orthogonal cuts through the centre of the
// worst polyhedron (smallest reported_quality), coloured by type, with that
// polyhedron outlined in black and those of poor quality in red; below, the
// report's counts and the histograms of the scaled Jacobians and of the
// tetrahedra's 3 r / R, counts on a log scale. Throws OpenOstraException when
// the file cannot be written.
OSTRA_HYBRID_API void draw_quality_png(const BRep& model, const MeshQualityReport& report,
                                       const std::string& path);

}  // namespace ostra
