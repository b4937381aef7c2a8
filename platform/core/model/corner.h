#pragma once

#include <memory>

#include "platform/core/mesh/point_set.h"
#include "platform/core/model/component.h"

namespace ostra {

template <index_t D>
class Corner;

// A point of the model, meshed by a PointSet<3> (normally one vertex).
template <>
class Corner<3> : public MeshedComponent<PointSet<3>> {
public:
    static ComponentType component_type_static() { return ComponentType::corner(); }

private:
    friend class BRepBuilder;

    explicit Corner(std::unique_ptr<PointSet<3>> mesh)
        : MeshedComponent(component_type_static(), std::move(mesh)) {}
};

using Corner3D = Corner<3>;

}  // namespace ostra
