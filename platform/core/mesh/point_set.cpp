/*
 * Makes empty 3D point sets; create() reaches the protected constructor from inside the class.
 */
#include "platform/core/mesh/point_set.h"

namespace ostra {

std::unique_ptr<PointSet<3>> PointSet<3>::create() {
    return std::unique_ptr<PointSet>{new PointSet};
}

}  // namespace ostra
