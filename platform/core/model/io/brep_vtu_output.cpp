/*
 * Gathers the arrays load_brep_vtu needs beside the meshes and writes them with save_vtu.
 * save_brep_vtu feeds corners, lines, surfaces and blocks, in that order, to ModelArrays::add. add
 * names each mesh and appends per component its dimension, point count, uuid, name, per-point
 * unique vertex and per-cell group flags. Every array thus lines up with the meshes' points and
 * cells in write order. finish then adds the relations by write position and the group keys and
 * names, and the measures are filled per block last.
 */
#include "platform/core/model/io/brep_vtu_output.h"

#include <algorithm>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "platform/core/mesh/vtu_writer.h"
#include "platform/core/model/io/brep_vtu_arrays.h"

namespace ostra {
namespace {

// Each mesh kind's cell count sizes the group flags of a component; a point set counts one per
// vertex.
index_t nb_cells(const PointSet<3>& mesh) {
    return mesh.nb_vertices();
}
index_t nb_cells(const EdgedCurve<3>& mesh) {
    return mesh.nb_edges();
}
index_t nb_cells(const SurfaceMesh<3>& mesh) {
    return mesh.nb_polygons();
}
index_t nb_cells(const SolidMesh<3>& mesh) {
    return mesh.nb_polyhedra();
}

// What a reader needs to rebuild the model from the meshes save_vtu writes.
class ModelArrays {
public:
    // The array order fixed here is relied on by index in add_component: field_integers 0 and 1
    // hold dimensions and point counts, field_strings 0 and 1 hold uuids and names, point_data 0
    // holds unique vertices, and cell_data g belongs to groups_[g].
    ModelArrays(const BRep& brep, const PhysicalGroups& groups)
        : brep_(brep), groups_(groups_in_model(groups, brep)) {
        arrays_.point_data.push_back({std::string{brep_vtu_array::unique_vertex}, 1, {}});
        arrays_.field_integers = {
            {std::string{brep_vtu_array::component_dimensions}, 1, {}},
            {std::string{brep_vtu_array::component_point_counts}, 1, {}}};
        arrays_.field_strings = {
            {std::string{brep_vtu_array::component_uuids}, {}},
            {std::string{brep_vtu_array::component_model_names}, {}}};
        for (const auto& group : groups_) {
            arrays_.cell_data.push_back(
                {std::string{brep_vtu_array::group_prefix} + physical_group_label(group),
                 1,
                 {}});
        }
    }

    template <typename Range>
    void add(const Range& components, std::vector<NamedMesh>& meshes) {
        for (const auto& component : components) {
            // An unnamed component is labelled by its uuid, so every mesh name is "<Type>
            // <label>".
            const auto label = component.name().empty() ? component.id().string()
                                                        : std::string{component.name()};
            meshes.push_back(
                {std::string{component.component_id().type().name()} + " " + label,
                 component.mesh()});
            add_component(component);
        }
    }

    // Call only after every add: positions_.at needs each related component's position. Relations
    // go after the two per-component integer arrays so their indices stay put. Group keys and
    // names are added only when groups exist, in groups_ order, which is the order of the cell
    // arrays made in the constructor.
    VtuExtraArrays finish() {
        auto relations =
            VtuExtraArrays::Integers{std::string{brep_vtu_array::relations}, 3, {}};
        for (const auto& relation : brep_.relations().relations()) {
            relations.values.push_back(static_cast<std::int32_t>(relation.type));
            relations.values.push_back(positions_.at(relation.from.id()));
            relations.values.push_back(positions_.at(relation.to.id()));
        }
        arrays_.field_integers.push_back(std::move(relations));
        if (!groups_.empty()) {
            auto keys =
                VtuExtraArrays::Integers{std::string{brep_vtu_array::group_keys}, 2, {}};
            auto names =
                VtuExtraArrays::Strings{std::string{brep_vtu_array::group_names}, {}};
            for (const auto& group : groups_) {
                keys.values.push_back(group.dimension);
                keys.values.push_back(group.tag);
                names.values.push_back(group.name);
            }
            arrays_.field_integers.push_back(std::move(keys));
            arrays_.field_strings.push_back(std::move(names));
        }
        return std::move(arrays_);
    }

private:
    template <typename Component>
    void add_component(const Component& component) {
        const auto& mesh = component.mesh();
        // The position is the count of components added before, i.e. the index the reader gives
        // this component in its table.
        positions_.emplace(component.id(), static_cast<std::int32_t>(positions_.size()));
        arrays_.field_integers[0].values.push_back(
            component.component_id().type().dimension());
        arrays_.field_integers[1].values.push_back(
            static_cast<std::int32_t>(mesh.nb_vertices()));
        arrays_.field_strings[0].values.push_back(component.id().string());
        arrays_.field_strings[1].values.emplace_back(component.name());
        // A vertex bound to no unique vertex is written as -1.
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            const auto unique = brep_.unique_vertex({component.component_id(), vertex});
            arrays_.point_data[0].values.push_back(
                unique == NO_ID ? -1 : static_cast<std::int32_t>(unique));
        }
        const auto count = nb_cells(mesh);
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const auto& members = groups_[g].members;
            // 1 for a member and 0 otherwise, repeated once for each of the component's cells.
            const std::int32_t member = std::find(members.begin(), members.end(),
                                                  component.id()) != members.end();
            auto& values = arrays_.cell_data[g].values;
            values.insert(values.end(), count, member);
        }
    }

    const BRep& brep_;
    PhysicalGroups groups_;
    VtuExtraArrays arrays_;
    // Component uuid to its write position, read by finish for relations.
    absl::flat_hash_map<uuid, std::int32_t> positions_;
};

}  // namespace

void save_brep_vtu(const BRep& brep, std::string_view path) {
    save_brep_vtu(brep, path, {});
}

void save_brep_vtu(const BRep& brep, std::string_view path, const PhysicalGroups& groups,
                   const std::vector<PolyhedronMeasure>& measures) {
    std::vector<NamedMesh> meshes;
    // This order keeps the dimensions non-decreasing, as load_brep_vtu requires.
    ModelArrays arrays{brep, groups};
    arrays.add(brep.corners(), meshes);
    arrays.add(brep.lines(), meshes);
    arrays.add(brep.surfaces(), meshes);
    // The number of meshes written before the blocks.
    const auto first_block = meshes.size();
    arrays.add(brep.blocks(), meshes);
    auto extra = arrays.finish();
    for (const auto& measure : measures) {
        auto& array = extra.measure_cell_data.emplace_back(CellArray{measure.name, {}});
        // per_mesh holds one entry per written mesh: empty ones for corners, lines and surfaces,
        // then one value per polyhedron for each block, in block order.
        array.per_mesh.resize(first_block);
        for (const auto& block : brep.blocks()) {
            const auto& mesh = block.mesh();
            auto& values = array.per_mesh.emplace_back(mesh.nb_polyhedra());
            for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron)
                values[polyhedron] = measure.value(mesh, polyhedron);
        }
    }
    save_vtu(meshes, extra, path);
}

}  // namespace ostra
