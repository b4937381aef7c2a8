#include "frame_field/singular_tetrahedra.h"

namespace ostra::detail {

std::vector<bool> singular_tetrahedra(const TetrahedralSolid<3>& solid,
                                      const VariableAttribute<bool>& singular_facets) {
    std::vector<bool> singular(solid.nb_polyhedra(), false);
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
        for (const auto& vertices : solid.polyhedron_facets_vertices(t)) {
            if (singular_facets.value(solid.facets().facet_from_vertices(vertices).value())) {
                singular[t] = true;
                break;
            }
        }
    }
    return singular;
}

}  // namespace ostra::detail
