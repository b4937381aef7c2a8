/*
 * Stores both end points by value, so the segment stays valid after the points it was built from
 * change. Direction, length and barycenter are recomputed from the two points on each call, and
 * the bounding box grows one end point at a time.
 */
#pragma once

#include <array>

#include "platform/core/geometry/bounding_box.h"

namespace ostra {

// A segment that holds copies of its two end points.
template <index_t D>
class OwnerSegment {
public:
    OwnerSegment(const Point<D>& start, const Point<D>& end) : vertices_{{start, end}} {}

    const std::array<Point<D>, 2>& vertices() const { return vertices_; }
    const Point<D>& vertex(local_index_t index) const { return vertices_[index]; }

    // From vertex 0 to vertex 1.
    Vector<D> direction() const { return Vector<D>{vertices_[0], vertices_[1]}; }
    // Zero when the end points coincide.
    double length() const { return direction().length(); }
    Point<D> barycenter() const { return (vertices_[0] + vertices_[1]) * 0.5; }

    BoundingBox<D> bounding_box() const {
        BoundingBox<D> box;
        for (const auto& vertex : vertices_) box.add_point(vertex);
        return box;
    }

private:
    std::array<Point<D>, 2> vertices_;
};

using OwnerSegment2D = OwnerSegment<2>;
using OwnerSegment3D = OwnerSegment<3>;

}  // namespace ostra
