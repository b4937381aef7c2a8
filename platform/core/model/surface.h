#pragma once

#include <memory>

#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/component.h"

namespace ostra {

template <index_t D>
class Surface;

// A surface of the model, meshed by a SurfaceMesh<3> (TriangulatedSurface<3> or
// PolygonalSurface<3>).
template <>
class Surface<3> : public MeshedComponent<SurfaceMesh<3>> {
public:
    static ComponentType component_type_static() { return ComponentType::surface(); }

private:
    friend class BRepBuilder;

    explicit Surface(std::unique_ptr<SurfaceMesh<3>> mesh)
        : MeshedComponent(component_type_static(), std::move(mesh)) {}
};

using Surface3D = Surface<3>;

}  // namespace ostra
