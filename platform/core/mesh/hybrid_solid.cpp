/*
 * Creates a hybrid solid through its protected constructor, which make_unique cannot reach.
 */
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra {

std::unique_ptr<HybridSolid<3>> HybridSolid<3>::create() {
    return std::unique_ptr<HybridSolid>{new HybridSolid};
}

}  // namespace ostra
