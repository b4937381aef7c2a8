/*
 * Converts a mesh by creating a mesh of the named type through the factory and letting that mesh's
 * builder copy the source into it. The solid and surface functions differ only in the mesh family.
 */
#include "platform/core/mesh/mesh_conversion.h"

namespace ostra {

std::unique_ptr<SolidMesh<3>> convert_solid_mesh(const SolidMesh<3>& mesh,
                                                 std::string_view type_name) {
    auto converted = create_mesh<SolidMesh<3>>(type_name);
    // The builder is a temporary, dropped once the copy is done; only the converted mesh is
    // returned.
    create_builder(*converted)->copy(mesh);
    return converted;
}

std::unique_ptr<SurfaceMesh<3>> convert_surface_mesh(const SurfaceMesh<3>& mesh,
                                                     std::string_view type_name) {
    auto converted = create_mesh<SurfaceMesh<3>>(type_name);
    create_builder(*converted)->copy(mesh);
    return converted;
}

}  // namespace ostra
