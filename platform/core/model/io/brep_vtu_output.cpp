#include "platform/core/model/io/brep_vtu_output.h"

#include <string>
#include <vector>

#include "platform/core/mesh/vtu_writer.h"

namespace ostra {
namespace {

template <typename Range>
void add_meshes(const Range& components, std::vector<NamedMesh>& meshes) {
    for (const auto& component : components) {
        const auto label = component.name().empty() ? component.id().string()
                                                    : std::string{component.name()};
        meshes.push_back(
            {std::string{component.component_id().type().name()} + " " + label,
             component.mesh()});
    }
}

}  // namespace

void save_brep_vtu(const BRep& brep, std::string_view path) {
    std::vector<NamedMesh> meshes;
    add_meshes(brep.corners(), meshes);
    add_meshes(brep.lines(), meshes);
    add_meshes(brep.surfaces(), meshes);
    add_meshes(brep.blocks(), meshes);
    save_vtu(meshes, path);
}

}  // namespace ostra
