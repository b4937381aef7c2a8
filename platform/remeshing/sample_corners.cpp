/*
 * Collects the unique vertex of each corner mesh vertex, skipping those mapped to NO_ID, and tags
 * them all at once in the sampling data.
 */
#include "platform/remeshing/sample_corners.h"

namespace ostra {

void sample_corners(SamplingData<BRep>& data) {
    const auto& model = data.model().brep();
    std::vector<index_t> corner_vertices;
    for (const auto& corner : model.corners()) {
        for (index_t vertex = 0; vertex < corner.mesh().nb_vertices(); ++vertex) {
            const auto unique_vertex =
                model.unique_vertex({corner.component_id(), vertex});
            if (unique_vertex != NO_ID) corner_vertices.push_back(unique_vertex);
        }
    }
    // The lock covers only the tagging. The walk over the model runs without it.
    const std::lock_guard lock{data.mutex()};
    data.tag_unique_vertices(corner_vertices);
}

}  // namespace ostra
