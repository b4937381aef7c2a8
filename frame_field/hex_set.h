#pragma once

#include <memory>

#include "platform/core/basic/generic_mapping.h"
#include "platform/core/basic/uuid.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra::detail {

// Hexahedra under construction during extraction, and the input blocks each
// comes from (a many-to-many mapping: hexahedron index in, block uuid out,
// both sides in insertion order).
struct HexSet {
    std::unique_ptr<HybridSolid<3>> hexes;
    GenericMapping<index_t, uuid> hex_blocks;
};

}  // namespace ostra::detail
