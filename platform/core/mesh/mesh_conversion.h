#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/mesh_factory.h"

namespace ostra {

// A mesh in another storage (TetrahedralSolid3D <-> HybridSolid3D,
// TriangulatedSurface3D <-> PolygonalSurface3D): the same vertex indices and
// points, the same elements in the same order, the same adjacencies and
// vertex links, the edge and facet tables when enabled, and deep copies of
// every attribute manager (vertices, elements, edges, facets). See
// SolidMeshBuilder<3>::copy and SurfaceMeshBuilder<3>::copy.
//
// Throws OpenOstraMeshException for an unknown type name, or when the target
// storage does not take every element (a pyramid into a TetrahedralSolid3D,
// a quadrangle into a TriangulatedSurface3D).
OPENOSTRA_API std::unique_ptr<SolidMesh<3>> convert_solid_mesh(
    const SolidMesh<3>& mesh, std::string_view type_name);
OPENOSTRA_API std::unique_ptr<SurfaceMesh<3>> convert_surface_mesh(
    const SurfaceMesh<3>& mesh, std::string_view type_name);

// Typed form, e.g. convert_mesh<HybridSolid<3>>(tetrahedral_solid).
template <typename Target, typename Source>
std::unique_ptr<Target> convert_mesh(const Source& mesh) {
    auto converted = Target::create();
    create_builder(*converted)->copy(mesh);
    return converted;
}

}  // namespace ostra
