/*
 * Declares the builder for 3D polygonal surfaces. It adds nothing to SurfaceMeshBuilder<3> except
 * create(), and its private constructor makes create() the only way to obtain one bound to a mesh.
 */
#pragma once

#include <array>
#include <memory>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/surface_mesh_builder.h"

namespace ostra {

template <index_t D>
class PolygonalSurfaceBuilder;

template <>
class OPENOSTRA_API PolygonalSurfaceBuilder<3> : public SurfaceMeshBuilder<3> {
public:
    static std::unique_ptr<PolygonalSurfaceBuilder> create(PolygonalSurface<3>& mesh);

private:
    explicit PolygonalSurfaceBuilder(PolygonalSurface<3>& mesh) : SurfaceMeshBuilder<3>(mesh) {}
};

using PolygonalSurfaceBuilder3D = PolygonalSurfaceBuilder<3>;

}  // namespace ostra
