#include "platform/core/model/component_mesh_conversion.h"

#include "platform/core/mesh/mesh_conversion.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {

// The mesh-level conversion copies every attribute; the copy of the
// unique-vertex binding is a plain attribute, which the builder replaces by
// the live binding it transfers vertex by vertex.

void convert_surface_mesh(const BRep& model, BRepBuilder& builder,
                          const Surface3D& surface, std::string_view type_name) {
    const auto& mesh = model.surface(surface.id()).mesh();
    if (mesh.type_name() == type_name) return;
    builder.update_surface_mesh(surface, convert_surface_mesh(mesh, type_name),
                                UniqueVertexBindings::keep);
}

void convert_block_mesh(const BRep& model, BRepBuilder& builder, const Block3D& block,
                        std::string_view type_name) {
    const auto& mesh = model.block(block.id()).mesh();
    if (mesh.type_name() == type_name) return;
    builder.update_block_mesh(block, convert_solid_mesh(mesh, type_name),
                              UniqueVertexBindings::keep);
}

}  // namespace ostra
