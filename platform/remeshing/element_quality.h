#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {

// Shape quality in [0, 1]: the inradius-to-circumradius ratio scaled so that
// a regular element scores 1 (3 r / R for a tetrahedron, 2 r / R for a
// triangle) and a flat one 0. A tetrahedron of negative volume (vertex order)
// scores the opposite of its shape's quality, so that inverted elements rank
// below every valid one.
OPENOSTRA_API double tetrahedron_quality(const OwnerTetrahedron& tetrahedron);
OPENOSTRA_API double triangle_quality(const OwnerTriangle<3>& triangle);

}  // namespace ostra
