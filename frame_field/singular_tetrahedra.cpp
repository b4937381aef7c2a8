#include "frame_field/singular_tetrahedra.h"

#include "platform/core/basic/parallel.h"

namespace ostra::detail {

std::vector<bool> singular_tetrahedra(const TetrahedralSolid<3>& solid,
                                      const VariableAttribute<bool>& singular_facets) {
    // Looked up in parallel into bytes: the bits of a vector<bool> share words.
    std::vector<char> found(solid.nb_polyhedra(), 0);
    ostra::parallel_for(
        tbb::blocked_range<index_t>(0, solid.nb_polyhedra()),
        [&](const tbb::blocked_range<index_t>& range) {
            for (auto t = range.begin(); t != range.end(); ++t) {
                for (const auto& vertices : solid.polyhedron_facets_vertices(t)) {
                    const auto facet =
                        solid.facets().facet_from_vertices(vertices).value();
                    if (singular_facets.value(facet)) {
                        found[t] = 1;
                        break;
                    }
                }
            }
        });
    return {found.begin(), found.end()};
}

}  // namespace ostra::detail
