#pragma once

#include <memory>

#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/component.h"

namespace ostra {

template <index_t D>
class Block;

// A volume of the model, meshed by a SolidMesh<3> (TetrahedralSolid<3> or
// HybridSolid<3>).
template <>
class Block<3> : public MeshedComponent<SolidMesh<3>> {
public:
    static ComponentType component_type_static() { return ComponentType::block(); }

private:
    friend class BRepBuilder;

    explicit Block(std::unique_ptr<SolidMesh<3>> mesh)
        : MeshedComponent(component_type_static(), std::move(mesh)) {}
};

using Block3D = Block<3>;

}  // namespace ostra
