/*
 * Builds triangulated surfaces: create_triangle passes its three vertices to
 * SurfaceMeshBuilder<3>::create_polygon, and every other operation is inherited. The constructor
 * is private, so builders come only from create, which accepts only a TriangulatedSurface<3>.
 */
#pragma once

#include <array>
#include <memory>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/mesh/surface_mesh_builder.h"

namespace ostra {

template <index_t D>
class TriangulatedSurfaceBuilder;

template <>
class OPENOSTRA_API TriangulatedSurfaceBuilder<3> : public SurfaceMeshBuilder<3> {
public:
    static std::unique_ptr<TriangulatedSurfaceBuilder> create(TriangulatedSurface<3>& mesh);

    // Throws OpenOstraMeshException when a vertex does not exist.
    index_t create_triangle(const std::array<index_t, 3>& vertices) {
        return create_polygon(vertices);
    }

private:
    explicit TriangulatedSurfaceBuilder(TriangulatedSurface<3>& mesh) : SurfaceMeshBuilder<3>(mesh) {}
};

using TriangulatedSurfaceBuilder3D = TriangulatedSurfaceBuilder<3>;

}  // namespace ostra
