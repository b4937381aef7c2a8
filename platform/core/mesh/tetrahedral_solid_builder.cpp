/*
 * Allocates the builder through its private constructor; the solid passed in must outlive it.
 */
#include "platform/core/mesh/tetrahedral_solid_builder.h"

namespace ostra {

std::unique_ptr<TetrahedralSolidBuilder<3>> TetrahedralSolidBuilder<3>::create(
    TetrahedralSolid<3>& mesh) {
    return std::unique_ptr<TetrahedralSolidBuilder>{new TetrahedralSolidBuilder{mesh}};
}

}  // namespace ostra
