#pragma once

#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep_builder.h"

namespace ostra {

// Conversions of a component's mesh to another storage class, through
// `builder` on `model`. The new mesh has the same vertices, points and
// elements in the same order, the same adjacencies, every attribute (of
// vertices, elements, and of edges and facets when their tables are
// enabled) and the same unique-vertex bindings. No effect when the mesh is of
// that class already.

// To "TriangulatedSurface3D" or "PolygonalSurface3D". Throws
// OpenOstraException for another name, for a surface not in the model, or
// for a polygon that is not a triangle when converting to triangles.
OPENOSTRA_API void convert_surface_mesh(const BRep& model, BRepBuilder& builder,
                                        const Surface3D& surface,
                                        std::string_view type_name);

// To "TetrahedralSolid3D" or "HybridSolid3D". Throws OpenOstraException for
// another name, for a block not in the model, or for a polyhedron that is not
// a tetrahedron when converting to tetrahedra.
OPENOSTRA_API void convert_block_mesh(const BRep& model, BRepBuilder& builder,
                                      const Block3D& block, std::string_view type_name);

}  // namespace ostra
