#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {

template <index_t D>
class TriangulatedSurface;

// A surface of triangles only, stored three vertices per triangle without
// offsets.
template <>
class OPENOSTRA_API TriangulatedSurface<3> : public SurfaceMesh<3> {
public:
    static std::unique_ptr<TriangulatedSurface> create();
    static std::string_view type_name_static() { return "TriangulatedSurface3D"; }
    std::string_view type_name() const override { return type_name_static(); }

    // The triangle's points, in its vertex order.
    OwnerTriangle<3> triangle(index_t triangle) const {
        const auto vertices = polygon_vertices(triangle);
        return {point(vertices[0]), point(vertices[1]), point(vertices[2])};
    }

protected:
    TriangulatedSurface() : SurfaceMesh<3>(ElementRanges::fixed(3)) {}
};

using TriangulatedSurface3D = TriangulatedSurface<3>;

}  // namespace ostra
