#pragma once

#include <memory>
#include <random>
#include <vector>

#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra::test {

// A tetrahedral box model whose vertices inside the blocks (held by no
// corner, line or surface) are moved by up to `amplitude` cell sizes along
// each axis, so that its tetrahedra are in general position. An amplitude
// up to 0.1 keeps every tetrahedron positive.
inline BRep create_jittered_box_model(const TetrahedralBoxModelOptions& options,
                                      double amplitude, unsigned seed) {
    auto model = create_tetrahedral_box_model(options);
    BRepBuilder builder{model};
    std::vector<std::unique_ptr<SolidMeshBuilder<3>>> builders;
    std::vector<uuid> ids;
    for (const auto& block : model.blocks()) {
        ids.push_back(block.id());
        builders.push_back(SolidMeshBuilder<3>::create(
            builder.modifiable_block(block.id()).modifiable_mesh()));
    }
    std::mt19937 random{seed};
    std::uniform_real_distribution<double> offset{-amplitude * options.cell_size,
                                                  amplitude * options.cell_size};
    for (index_t unique = 0; unique < model.nb_unique_vertices(); ++unique) {
        const auto& listed = model.component_mesh_vertices(unique);
        const bool inner =
            std::all_of(listed.begin(), listed.end(), [](const auto& value) {
                return value.component_id.type() == ComponentType::block();
            });
        if (!inner || listed.empty()) continue;
        const Vector<3> move{{offset(random), offset(random), offset(random)}};
        for (const auto& [component, vertex] : listed) {
            const auto index = static_cast<std::size_t>(
                std::find(ids.begin(), ids.end(), component.id()) - ids.begin());
            const auto& mesh = model.block(component.id()).mesh();
            builders[index]->set_point(vertex, mesh.point(vertex) + move);
        }
    }
    return model;
}

}  // namespace ostra::test
