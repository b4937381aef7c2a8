/*
 * Scales a BRep in place by multiplying every vertex point of every corner, line, surface and
 * block mesh by one factor. Meshes are reached through a BRepBuilder so they can be modified. Each
 * mesh is then rewritten point by point through a MeshBuilder made for its own mesh type.
 */
#include "platform/core/model/helpers/brep_scaling.h"

#include "platform/core/mesh/mesh_builder_of.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {
namespace {

// These overloads pick the builder's modifiable accessor by component type, so scale_meshes stays
// one template for all four kinds.
Corner3D& modifiable(BRepBuilder& builder, const Corner3D& corner) {
    return builder.modifiable_corner(corner.id());
}
Line3D& modifiable(BRepBuilder& builder, const Line3D& line) {
    return builder.modifiable_line(line.id());
}
Surface3D& modifiable(BRepBuilder& builder, const Surface3D& surface) {
    return builder.modifiable_surface(surface.id());
}
Block3D& modifiable(BRepBuilder& builder, const Block3D& block) {
    return builder.modifiable_block(block.id());
}

template <typename Components>
void scale_meshes(const Components& components, BRepBuilder& builder, double factor) {
    for (const auto& component : components) {
        auto& mesh = modifiable(builder, component).modifiable_mesh();
        // The component's MeshType selects which MeshBuilder is created for this mesh.
        const auto mesh_builder = MeshBuilder<
            typename std::remove_cvref_t<decltype(component)>::MeshType>::create(mesh);
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            // Points are set one vertex at a time through the builder, never written into the mesh
            // directly.
            mesh_builder->set_point(vertex, mesh.point(vertex) * factor);
        }
    }
}

}  // namespace

void scale_brep(BRep& model, double factor) {
    BRepBuilder builder{model};
    scale_meshes(model.corners(), builder, factor);
    scale_meshes(model.lines(), builder, factor);
    scale_meshes(model.surfaces(), builder, factor);
    scale_meshes(model.blocks(), builder, factor);
}

}  // namespace ostra
