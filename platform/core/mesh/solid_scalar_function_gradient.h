#pragma once

#include <string>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {

// The gradient of a scalar field given at the vertices of a solid, per
// vertex. The field is the vertex attribute `attribute_name` of value type
// double, interpolated linearly on each tetrahedron; other cells are cut into
// tetrahedra joining their barycenter (where the field is the mean of the
// cell's vertex values) to a fan of each facet. A vertex's gradient is the
// volume-weighted mean of the gradients of the cells around it; it is
// (0, 0, 0) at a vertex no cell of non-zero volume uses.
//
// The result is stored in the vertex attribute of value type Vector<3> named
// attribute_name + "_gradient" (found or created, default (0, 0, 0); every
// value is overwritten), whose name is returned.
// Throws OpenOstraException when the solid has no double vertex attribute of
// that name, or has a result attribute of another type.
OPENOSTRA_API std::string compute_solid_scalar_function_gradient(
    const SolidMesh<3>& solid, std::string_view attribute_name);

}  // namespace ostra
