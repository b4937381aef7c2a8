/*
 * Picks one quality value per polyhedron according to its type, and lists the per-cell measures
 * for VTU output as named functions.
 */
#include "analysis/polyhedron_measures.h"

#include <limits>

#include "analysis/mesh_quality.h"

namespace ostra {

double reported_quality(const SolidMesh<3>& mesh, index_t polyhedron) {
    return mesh.polyhedron_type(polyhedron) == CellType::tetrahedron
               ? tetrahedron_quality(mesh, polyhedron)
               : scaled_jacobian(mesh, polyhedron);
}

std::vector<PolyhedronMeasure> vtu_quality_measures() {
    return {{"scaled_jacobian", &scaled_jacobian},
            {"tetrahedron_3r_over_R", [](const SolidMesh<3>& mesh, index_t polyhedron) {
                 return mesh.polyhedron_type(polyhedron) == CellType::tetrahedron
                            ? tetrahedron_quality(mesh, polyhedron)
                            : std::numeric_limits<double>::quiet_NaN();
             }}};
}

}  // namespace ostra
