/*
 * Creates a builder bound to the given hybrid solid, through the private constructor that
 * make_unique cannot reach.
 */
#include "platform/core/mesh/hybrid_solid_builder.h"

namespace ostra {

std::unique_ptr<HybridSolidBuilder<3>> HybridSolidBuilder<3>::create(HybridSolid<3>& mesh) {
    return std::unique_ptr<HybridSolidBuilder>{new HybridSolidBuilder{mesh}};
}

}  // namespace ostra
