/*
 * Builds empty component meshes from a type name by trying each candidate class in a fold
 * expression and throwing when none matches. Each public function fixes the base class it returns
 * and the classes it accepts for one kind of component.
 */
#include "platform/core/model/component_mesh_factory.h"

#include <string>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/triangulated_surface.h"

namespace ostra {
namespace {

template <typename Mesh, typename Base>
void create_if_named(std::string_view type_name, std::unique_ptr<Base>& mesh) {
    // The first class whose static type name equals `type_name` creates the mesh; later classes
    // see a non-null pointer and do nothing, so at most one mesh is created.
    if (mesh == nullptr && Mesh::type_name_static() == type_name) mesh = Mesh::create();
}

// A mesh of the listed class named `type_name`.
template <typename Base, typename... Meshes>
std::unique_ptr<Base> create_mesh(std::string_view type_name, std::string_view caller) {
    std::unique_ptr<Base> mesh;
    (create_if_named<Meshes>(type_name, mesh), ...);
    // The caller's name goes into the message: create_block_mesh given "Foo" reports
    // [create_block_mesh] Unknown mesh type "Foo".
    if (mesh == nullptr) {
        throw OpenOstraPlatformException("Model", "[" + std::string{caller} +
                                                      "] Unknown mesh type \"" +
                                                      std::string{type_name} + "\"");
    }
    return mesh;
}

}  // namespace

std::unique_ptr<PointSet<3>> create_corner_mesh(std::string_view type_name) {
    return create_mesh<PointSet<3>, PointSet<3>>(type_name, "create_corner_mesh");
}

std::unique_ptr<EdgedCurve<3>> create_line_mesh(std::string_view type_name) {
    return create_mesh<EdgedCurve<3>, EdgedCurve<3>>(type_name, "create_line_mesh");
}

std::unique_ptr<SurfaceMesh<3>> create_surface_mesh(std::string_view type_name) {
    return create_mesh<SurfaceMesh<3>, TriangulatedSurface<3>, PolygonalSurface<3>>(
        type_name, "create_surface_mesh");
}

std::unique_ptr<SolidMesh<3>> create_block_mesh(std::string_view type_name) {
    return create_mesh<SolidMesh<3>, TetrahedralSolid<3>, HybridSolid<3>>(
        type_name, "create_block_mesh");
}

}  // namespace ostra
