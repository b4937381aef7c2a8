#pragma once

#include <memory>

#include "platform/core/mesh/edged_curve.h"
#include "platform/core/model/component.h"

namespace ostra {

template <index_t D>
class Line;

// A curve of the model, meshed by an EdgedCurve<3>.
template <>
class Line<3> : public MeshedComponent<EdgedCurve<3>> {
public:
    static ComponentType component_type_static() { return ComponentType::line(); }

private:
    friend class BRepBuilder;

    explicit Line(std::unique_ptr<EdgedCurve<3>> mesh)
        : MeshedComponent(component_type_static(), std::move(mesh)) {}
};

using Line3D = Line<3>;

}  // namespace ostra
