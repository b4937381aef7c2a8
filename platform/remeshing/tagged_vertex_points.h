#pragma once

#include <vector>

#include "platform/remeshing/sampling_data.h"

namespace ostra::detail {

// The points of the component's mesh vertices whose unique vertex is tagged,
// in vertex order: the seeds of a sampler.
template <typename Component>
std::vector<Point<3>> tagged_vertex_points(const SamplingData<BRep>& data,
                                           const Component& component) {
    const auto& model = data.model().brep();
    const auto& mesh = component.mesh();
    std::vector<Point<3>> points;
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
        if (data.is_vertex_tagged(
                model.unique_vertex({component.component_id(), vertex}))) {
            points.push_back(mesh.point(vertex));
        }
    }
    return points;
}

}  // namespace ostra::detail
