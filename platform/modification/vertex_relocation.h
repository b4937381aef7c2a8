#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Whether BRepGeometricModifier::move_unique_vertex(unique_vertex, point)
// keeps the model valid: the vertex stays on its features (a corner vertex
// does not move; a line vertex stays on an active edge of its line around
// it, a surface vertex on an active triangle of its surface around it,
// within 1e-9 times that element's longest edge) and no element around it,
// in any component, changes its exact orientation or becomes flat. False
// for a missing unique vertex.
OPENOSTRA_API bool is_move_unique_vertex_valid(const BRep& model, index_t unique_vertex,
                                               const Point<3>& point);

}  // namespace ostra
