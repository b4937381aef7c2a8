#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/mesh_exception.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"

namespace ostra {

// Meshes and their builders by the mesh class's type name (type_name(), such
// as "TetrahedralSolid3D"): PointSet3D, EdgedCurve3D, TriangulatedSurface3D,
// PolygonalSurface3D, TetrahedralSolid3D and HybridSolid3D. The builder made
// for a mesh is the one its class's XBuilder<3>::create(mesh) makes, so it
// may be downcast to that class (a TetrahedralSolidBuilder<3> for a
// TetrahedralSolid<3>, ...).

// An empty mesh of that class. Throws OpenOstraMeshException "Cannot create
// mesh with key: " followed by the name when no class has that name.
OPENOSTRA_API std::unique_ptr<VertexSet<3>> create_mesh(std::string_view type_name);

// As above, also throwing OpenOstraMeshException when the class is not a
// `Mesh` (PointSet<3>, EdgedCurve<3>, SurfaceMesh<3>, SolidMesh<3>, ...).
template <typename Mesh>
std::unique_ptr<Mesh> create_mesh(std::string_view type_name) {
    auto mesh = create_mesh(type_name);
    auto* typed = dynamic_cast<Mesh*>(mesh.get());
    if (typed == nullptr) {
        detail::throw_mesh_exception("[create_mesh] A " + std::string{type_name} +
                                     " is not the kind of mesh asked for");
    }
    mesh.release();
    return std::unique_ptr<Mesh>{typed};
}

// The builder of the mesh's class, chosen by the mesh's type name. Throws
// OpenOstraMeshException "Cannot create mesh builder with key: " followed by
// the type name when there is none.
OPENOSTRA_API std::unique_ptr<VertexSetBuilder<3>> create_builder(VertexSet<3>& mesh);
OPENOSTRA_API std::unique_ptr<PointSetBuilder<3>> create_builder(PointSet<3>& mesh);
OPENOSTRA_API std::unique_ptr<EdgedCurveBuilder<3>> create_builder(EdgedCurve<3>& mesh);
OPENOSTRA_API std::unique_ptr<SurfaceMeshBuilder<3>> create_builder(SurfaceMesh<3>& mesh);
OPENOSTRA_API std::unique_ptr<SolidMeshBuilder<3>> create_builder(SolidMesh<3>& mesh);

}  // namespace ostra
