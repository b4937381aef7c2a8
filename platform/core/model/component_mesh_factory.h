#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/point_set.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {

// Empty component meshes made from a mesh class's type name. Each throws
// OpenOstraException for a name that is not one of the listed classes.

// "PointSet3D".
OPENOSTRA_API std::unique_ptr<PointSet<3>> create_corner_mesh(std::string_view type_name);
// "EdgedCurve3D".
OPENOSTRA_API std::unique_ptr<EdgedCurve<3>> create_line_mesh(std::string_view type_name);
// "TriangulatedSurface3D" or "PolygonalSurface3D".
OPENOSTRA_API std::unique_ptr<SurfaceMesh<3>> create_surface_mesh(
    std::string_view type_name);
// "TetrahedralSolid3D" or "HybridSolid3D".
OPENOSTRA_API std::unique_ptr<SolidMesh<3>> create_block_mesh(std::string_view type_name);

}  // namespace ostra
