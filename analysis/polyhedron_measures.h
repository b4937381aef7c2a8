#pragma once

#include <vector>

#include "common/export.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/io/brep_vtu_output.h"

namespace ostra {

// The measure the quality report judges a polyhedron by: 3 r / R for a
// tetrahedron, the scaled Jacobian for the other types; both 1 at best,
// 0 flat, negative inverted, so that the worst polyhedron of a mixed mesh is
// the one of smallest value.
OSTRA_HYBRID_API double reported_quality(const SolidMesh<3>& mesh, index_t polyhedron);

// The report's measures per cell for ".vtu" files: "scaled_jacobian" (every
// polyhedron) and "tetrahedron_3r_over_R" (tetrahedra; NaN for the other
// types), so that ParaView's Threshold finds the bad cells.
OSTRA_HYBRID_API std::vector<PolyhedronMeasure> vtu_quality_measures();

}  // namespace ostra
