#pragma once

#include <vector>

#include "common/export.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/mesh/tetrahedral_solid.h"

namespace ostra::detail {

// Per tetrahedron of the solid (its facets enabled), whether one of its
// facets is marked in `singular_facets`, a facet attribute of the solid.
// Inactive tetrahedra are never marked.
OSTRA_HYBRID_API std::vector<bool> singular_tetrahedra(
    const TetrahedralSolid<3>& solid, const VariableAttribute<bool>& singular_facets);

}  // namespace ostra::detail
