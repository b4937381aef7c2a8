#pragma once

#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::detail {

// The unique vertices that `unique_vertex` may be collapsed onto without
// moving any component's border: those joined to it by an active edge of
// every component mesh holding it (so a line vertex only goes along its
// line, a surface vertex along its surface, and a corner never). Best first:
// by the longest edge the collapse would leave at the target (the target's
// distance to the vertex's other neighbours), then by index. Ignores the
// geometry's validity, which the collapse test decides.
OPENOSTRA_API std::vector<index_t> border_constrained_collapse_targets(
    const BRep& model, const BRepGeometricModifier& modifier, index_t unique_vertex);

// The unique vertices joined to a component mesh vertex by an active edge of
// that component's mesh, by increasing index.
OPENOSTRA_API std::vector<index_t> component_vertex_neighbours(
    const BRep& model, const BRepGeometricModifier& modifier,
    const ComponentMeshVertex& vertex);

// The unique vertices joined to `unique_vertex` by an active edge of any
// component mesh, by increasing index.
OPENOSTRA_API std::vector<index_t> unique_vertex_neighbours(
    const BRep& model, const BRepGeometricModifier& modifier, index_t unique_vertex);

// Whether an active edge of some component mesh joins the two unique
// vertices (the same as finding `other` among unique_vertex_neighbours,
// without gathering them).
OPENOSTRA_API bool are_unique_vertices_joined(const BRep& model,
                                              const BRepGeometricModifier& modifier,
                                              index_t unique_vertex, index_t other);

// Whether collapsing `unique_vertex` onto `target` leaves every line and
// surface holding it where it was: in each, the removed vertex lies on one
// of the edges or triangles that replace its own (with it moved onto the
// target), within SHAPE_TOLERANCE times its distance to the target. A flat surface or a
// straight line passes; on a curved one the vertex carries the shape and
// stays.
inline constexpr double SHAPE_TOLERANCE = 1e-6;
OPENOSTRA_API bool collapse_keeps_shape(const BRep& model, index_t unique_vertex,
                                        index_t target);
// As above, within the distance `tolerance`.
OPENOSTRA_API bool collapse_keeps_shape(const BRep& model, index_t unique_vertex,
                                        index_t target, double tolerance);
// As above, within `share` (at least SHAPE_TOLERANCE) times the distance to
// the target: how far a collapse may bend the shape for how far it moves.
OPENOSTRA_API bool collapse_keeps_shape_within_share(const BRep& model,
                                                     index_t unique_vertex,
                                                     index_t target, double share);

// The point of a unique vertex bound to at least one component mesh vertex.
OPENOSTRA_API const Point<3>& unique_vertex_point(const BRep& model,
                                                  index_t unique_vertex);

}  // namespace ostra::detail
