#pragma once

#include <vector>

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra::detail {

// The triangles that bound the blocks of a frame field's solid: its facets
// without a neighbour and those between tetrahedra of different blocks (the
// cells of the extraction stop at both), with a distance query.
class OSTRA_HYBRID_API BlockBoundary {
public:
    explicit BlockBoundary(const FrameField& field);

    // Euclidean distance from `point` to the nearest boundary triangle;
    // infinite when the solid has none.
    double distance(const Point<3>& point) const;

private:
    std::vector<OwnerTriangle<3>> triangles_;
    AABBTree<3> tree_;
};

}  // namespace ostra::detail
