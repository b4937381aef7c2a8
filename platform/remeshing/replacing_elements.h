#pragma once

#include <vector>

#include "platform/core/model/block.h"
#include "platform/core/model/surface.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::detail {

// The active elements that replaced `element` through splits, by increasing
// index; the element itself while it is active. Splits only refine (a split
// point lies on its element up to the split tests' tolerance), so these are
// the active elements reachable from the element's vertices, through shared
// facets, whose centre lies on the element. Throws OpenOstraException for an
// index beyond the mesh.
std::vector<index_t> replacing_triangles(const BRepGeometricModifier& modifier,
                                         const Surface3D& surface, index_t triangle);
std::vector<index_t> replacing_tetrahedra(const BRepGeometricModifier& modifier,
                                          const Block3D& block, index_t tetrahedron);

}  // namespace ostra::detail
