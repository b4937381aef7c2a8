/*
 * Makes a deep copy of a BRep with the same uuids, names, mesh classes and mesh contents,
 * relations and unique-vertex bindings. Components go in first, type by type, so the relations
 * added next find both of their ends. Unique vertices are then created in one batch and bound with
 * the source's indices.
 */
#include "platform/core/model/brep_clone.h"

#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {
namespace {

// Same class by type name, then the builder fills it with the source's contents.
template <typename Mesh>
std::unique_ptr<Mesh> copy_mesh(const Mesh& mesh) {
    auto copy = create_mesh<Mesh>(mesh.type_name());
    create_builder(*copy)->copy(mesh);
    return copy;
}

}  // namespace

BRep clone(const BRep& model) {
    BRep copy;
    BRepBuilder builder{copy};
    for (const auto& corner : model.corners()) {
        // Source uuids are kept, so relations and bindings taken from the source apply unchanged.
        builder.add_corner(corner.id(), copy_mesh(corner.mesh()));
        builder.set_component_name(corner.component_id(), corner.name());
    }
    for (const auto& line : model.lines()) {
        builder.add_line(line.id(), copy_mesh(line.mesh()));
        builder.set_component_name(line.component_id(), line.name());
    }
    for (const auto& surface : model.surfaces()) {
        builder.add_surface(surface.id(), copy_mesh(surface.mesh()));
        builder.set_component_name(surface.component_id(), surface.name());
    }
    for (const auto& block : model.blocks()) {
        builder.add_block(block.id(), copy_mesh(block.mesh()));
        builder.set_component_name(block.component_id(), block.name());
    }
    // These go through the checked builder methods, which need both ends present.
    for (const auto& relation : model.relations().relations()) {
        if (relation.type == RelationType::boundary) {
            builder.add_boundary_relation(relation.from, relation.to);
        } else {
            builder.add_internal_relation(relation.from, relation.to);
        }
    }
    // All unique vertices exist before any binding, so every source index can be set directly.
    builder.create_unique_vertices(model.nb_unique_vertices());
    for (index_t unique_vertex = 0; unique_vertex < model.nb_unique_vertices();
         ++unique_vertex) {
        for (const auto& component_mesh_vertex :
             model.component_mesh_vertices(unique_vertex)) {
            builder.set_unique_vertex(component_mesh_vertex, unique_vertex);
        }
    }
    return copy;
}

}  // namespace ostra
