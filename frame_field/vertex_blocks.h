#pragma once

#include <memory>

#include "frame_field/hex_set.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/small_set.h"

namespace ostra::detail {

// The input blocks a hexahedron vertex belongs to.
using BlockSet = SmallSet<uuid, 10>;

inline constexpr const char* vertex_blocks_attribute_name = "Blocks containing vertices";

// Finds or creates the vertex attribute "Blocks containing vertices" of the
// set's hexahedra (empty sets by default) and adds to every vertex of each
// hexahedron, in index order, the first block the set maps the hexahedron
// to. Throws std::out_of_range ("absl::linked_hash_map::at") for a
// hexahedron mapped to no block.
std::shared_ptr<VariableAttribute<BlockSet>> fill_vertex_blocks(HexSet& set);

}  // namespace ostra::detail
