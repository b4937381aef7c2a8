#pragma once

#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"

namespace ostra {

// The builder class of a mesh class (MeshBuilder<SolidMesh<3>> is
// SolidMeshBuilder<3>), for code written once over the component meshes.
template <typename Mesh>
struct MeshBuilderOf;
template <>
struct MeshBuilderOf<PointSet<3>> {
    using type = PointSetBuilder<3>;
};
template <>
struct MeshBuilderOf<EdgedCurve<3>> {
    using type = EdgedCurveBuilder<3>;
};
template <>
struct MeshBuilderOf<SurfaceMesh<3>> {
    using type = SurfaceMeshBuilder<3>;
};
template <>
struct MeshBuilderOf<SolidMesh<3>> {
    using type = SolidMeshBuilder<3>;
};
template <typename Mesh>
using MeshBuilder = typename MeshBuilderOf<Mesh>::type;

}  // namespace ostra
