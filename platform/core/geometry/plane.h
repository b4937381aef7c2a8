#pragma once

#include "platform/core/geometry/point.h"
#include "platform/core/geometry/vector.h"

namespace ostra {

// The plane through `origin` whose unit normal is `normal`.
struct Plane {
    Point<3> origin;
    Vector<3> normal;
};

}  // namespace ostra
