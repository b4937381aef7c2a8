#include "frame_field/singular_tetrahedra.h"

namespace ostra::detail {

std::vector<bool> singular_tetrahedra(const TetrahedralSolid<3>& solid,
                                      const VariableAttribute<bool>& singular_facets) {
    // Singular facets are few: marking the tetrahedra around each of them
    // costs far less than looking up the four facets of every tetrahedron.
    std::vector<bool> singular(solid.nb_polyhedra(), false);
    const auto& facets = solid.facets();
    for (index_t facet = 0; facet < facets.nb_facets(); ++facet) {
        if (!singular_facets.value(facet)) continue;
        for (const auto& around :
             solid.polyhedra_from_facet_vertices(facets.facet_vertices(facet))) {
            singular[around.polyhedron] = true;
        }
    }
    return singular;
}

}  // namespace ostra::detail
