/*
 * Returns a new TetrahedralSolid in a unique_ptr, since its constructor is protected.
 */
#include "platform/core/mesh/tetrahedral_solid.h"

namespace ostra {

std::unique_ptr<TetrahedralSolid<3>> TetrahedralSolid<3>::create() {
    return std::unique_ptr<TetrahedralSolid>{new TetrahedralSolid};
}

}  // namespace ostra
