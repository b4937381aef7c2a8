#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/modification/tetrahedral_flips.h"

namespace ostra {

// Whether BRepGeometricModifier::swap_edge may flip the edge: an active
// inner edge of two triangles of the surface, on no line and no other
// surface, whose quadrangle is convex in its plane, whose new diagonal is no
// edge of the surface or of a block yet, whose new triangles face the way
// the old ones did (where one old triangle is degenerate, its vertex on the
// edge or nearly: the way the other one does, the quadrangle being convex
// but for that vertex), and whose tetrahedra in every block holding it can be
// re-tetrahedralized around the new diagonal with positive tetrahedra
// (exact orientation), if need be after a 2-3 flip that widens the fan by a
// neighbour, or, where the surface folds into the block along the edge, gain
// the tetrahedron between the old and the new triangles.
OPENOSTRA_API bool is_swap_edge_valid(const BRep& model, const Surface3D& surface,
                                      const PolygonEdge& edge);

namespace detail {

// Whether the flip of the edge shared by triangles (p, q, r) and (q, p, s)
// of the mesh, given as {p, q, r, s}, makes triangles (p, s, r) and
// (s, q, r) that both face the way both old ones did (positive dot products
// of their normals).
OPENOSTRA_API bool is_flip_facing_kept(const SurfaceMesh<3>& mesh,
                                       const std::array<index_t, 4>& vertices);

// Whether the triangle is so flat (its vertex nearly on its opposite edge,
// or two vertices nearly one) that rounding may turn its normal any way:
// twice its area is at most 1e-10 times its longest edge squared. Such a
// triangle lies in the plane of any neighbours that share its vertices.
OPENOSTRA_API bool is_degenerate_triangle(const Point<3>& a, const Point<3>& b,
                                          const Point<3>& c);

// A planned surface edge flip: triangles (p, q, r) and (q, p, s) become
// (p, s, r) and (s, q, r), and each listed block's tetrahedra change.
struct SurfaceEdgeSwap {
    std::array<index_t, 2> old_triangles{NO_ID, NO_ID};
    std::array<std::array<index_t, 3>, 2> new_triangles{};
    std::vector<std::pair<uuid, TetrahedraReplacement>> blocks;
};

// None when the flip is not valid (see is_swap_edge_valid).
OPENOSTRA_API std::optional<SurfaceEdgeSwap> plan_surface_edge_swap(
    const BRep& model, const Surface3D& surface, const PolygonEdge& edge);

}  // namespace detail
}  // namespace ostra
