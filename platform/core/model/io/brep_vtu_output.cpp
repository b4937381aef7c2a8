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
    save_brep_vtu(brep, path, {});
}

void save_brep_vtu(const BRep& brep, std::string_view path,
                   const std::vector<PolyhedronMeasure>& measures) {
    std::vector<NamedMesh> meshes;
    add_meshes(brep.corners(), meshes);
    add_meshes(brep.lines(), meshes);
    add_meshes(brep.surfaces(), meshes);
    const auto first_block = meshes.size();
    add_meshes(brep.blocks(), meshes);
    std::vector<CellArray> cell_arrays;
    for (const auto& measure : measures) {
        auto& array = cell_arrays.emplace_back(CellArray{measure.name, {}});
        array.per_mesh.resize(first_block);
        for (const auto& block : brep.blocks()) {
            const auto& mesh = block.mesh();
            auto& values = array.per_mesh.emplace_back(mesh.nb_polyhedra());
            for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron)
                values[polyhedron] = measure.value(mesh, polyhedron);
        }
    }
    save_vtu(meshes, cell_arrays, path);
}

}  // namespace ostra
