#pragma once

#include <vector>

#include "absl/container/flat_hash_map.h"
#include "platform/core/basic/export.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Point-in-block queries on a model (which must outlive it and not change
// meanwhile). Construction gathers, for every block, the triangles of its
// boundary surfaces (polygons split as fans from their first vertex, which
// suits convex polygons; degenerate triangles are left out) in a tree.
// Queries are const and may run from several threads at once.
class OPENOSTRA_API BRepRayTracing {
public:
    explicit BRepRayTracing(const BRep& model);

    // True when the point lies inside the block or on its boundary, for a
    // block whose boundary surfaces close it.
    //
    // Casts a segment from the point in a fixed, generic direction to beyond
    // the block's box and counts the boundary triangles it crosses, an odd
    // count meaning inside. Every decision uses the exact orientation
    // predicate; when the segment touches a triangle's edge or vertex, or
    // runs in a triangle's plane (a degenerate hit), the next direction of a
    // fixed list is tried. Throws OpenOstraException for a block not in the
    // model, or when every direction gives a degenerate hit.
    bool is_point_inside_block(const Point<3>& point, const Block3D& block) const;

private:
    struct BlockBoundary {
        std::vector<OwnerTriangle3D> triangles;
        AABBTree3D tree;
    };

    absl::flat_hash_map<uuid, BlockBoundary> blocks_;
};

}  // namespace ostra
