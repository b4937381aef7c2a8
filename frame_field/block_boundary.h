#pragma once

#include <cstdint>
#include <vector>

#include "common/export.h"
#include "frame_field/frame_field.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra::detail {

// Which facets of a frame field's solid bound: those without a neighbour and
// those between tetrahedra of different blocks (the cells of the extraction
// stop at both), or only the former (the solid's outside).
enum class BoundaryFacets : std::uint8_t { of_blocks, of_solid };

// The triangles that bound the blocks of a frame field's solid, or the solid
// alone, with a distance query.
class OSTRA_HYBRID_API BlockBoundary {
public:
    explicit BlockBoundary(const FrameField& field,
                           BoundaryFacets facets = BoundaryFacets::of_blocks);

    // Euclidean distance from `point` to the nearest boundary triangle;
    // infinite when the solid has none.
    double distance(const Point<3>& point) const;

private:
    std::vector<OwnerTriangle<3>> triangles_;
    AABBTree<3> tree_;
};

}  // namespace ostra::detail
