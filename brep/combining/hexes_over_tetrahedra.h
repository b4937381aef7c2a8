#pragma once

#include <absl/types/span.h>

#include <array>
#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra::internal {

// Deletes the polyhedra `to_delete` flags (one flag per polyhedron, or
// fewer: the missing ones are kept), the tetrahedra the new hexahedra
// fill, creates a hexahedron on each of `corners` and connects them to
// what lies around; returns the number created.
index_t create_hexes_over_tetrahedra(HybridSolid<3>& mesh, std::vector<bool> to_delete,
                                     absl::Span<const std::array<index_t, 8>> corners);

}  // namespace ostra::internal
