#pragma once

#include "platform/core/geometry/vector.h"

namespace ostra {

// Euclidean distance from a point to a set, with the point of the set where it
// is reached.
template <index_t D>
struct PointDistance {
    double distance;
    Point<D> closest_point;
};

template <index_t D>
double point_point_distance(const Point<D>& point0, const Point<D>& point1) {
    return Vector<D>{point0, point1}.length();
}

}  // namespace ostra
