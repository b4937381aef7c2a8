#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/geometry/point.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Whether splitting an element at `point` (as BRepGeometricModifier does)
// leaves every component it would change valid: every new tetrahedron has
// the same, non-zero, exact orientation (orient3d) as the one it replaces,
// every new triangle a normal on the same side as the replaced triangle's
// (positive dot product), and every new line edge a non-zero length.
//
// A point farther from the split element (segment, triangle or tetrahedron)
// than 1e-4 times the element's longest edge is refused: splits only refine,
// they do not move the model's geometry, and that bound leaves room for
// points computed in floating point on the element while keeping a surface
// or line split off its element by less than a ten-thousandth of the local
// size. An inactive element, or one with a vertex bound to no unique vertex,
// is refused too.
OPENOSTRA_API bool is_split_edge_valid(const BRep& model, const Line3D& line,
                                       index_t edge, const Point<3>& point);
OPENOSTRA_API bool is_split_edge_valid(const BRep& model, const Surface3D& surface,
                                       const PolygonEdge& edge, const Point<3>& point);
OPENOSTRA_API bool is_split_edge_valid(const BRep& model, const Block3D& block,
                                       const PolyhedronFacetEdge& edge,
                                       const Point<3>& point);
OPENOSTRA_API bool is_split_triangle_valid(const BRep& model, const Surface3D& surface,
                                           index_t triangle, const Point<3>& point);
OPENOSTRA_API bool is_split_facet_valid(const BRep& model, const Block3D& block,
                                        const PolyhedronFacet& facet,
                                        const Point<3>& point);
OPENOSTRA_API bool is_split_tetrahedron_valid(const BRep& model, const Block3D& block,
                                              index_t tetrahedron, const Point<3>& point);
// The tetrahedron's own four new tetrahedra only (no model).
OPENOSTRA_API bool is_split_tetrahedron_valid(const TetrahedralSolid<3>& mesh,
                                              index_t tetrahedron, const Point<3>& point);

}  // namespace ostra
