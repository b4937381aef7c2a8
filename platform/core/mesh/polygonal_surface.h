#pragma once

#include <memory>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {

template <index_t D>
class PolygonalSurface;

// A surface of polygons of any sizes (three vertices or more), stored with
// one offset per polygon.
template <>
class OPENOSTRA_API PolygonalSurface<3> : public SurfaceMesh<3> {
public:
    static std::unique_ptr<PolygonalSurface> create();
    static std::string_view type_name_static() { return "PolygonalSurface3D"; }
    std::string_view type_name() const override { return type_name_static(); }

protected:
    PolygonalSurface() : SurfaceMesh<3>(ElementRanges::variable()) {}
};

using PolygonalSurface3D = PolygonalSurface<3>;

}  // namespace ostra
