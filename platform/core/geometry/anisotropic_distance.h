#pragma once

#include "platform/core/geometry/coordinate_system.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra {

// Distances measured in a coordinate system: the point and the segment or
// triangle are mapped to the system's coordinates (an affine map, so segments
// and triangles stay segments and triangles), where the Euclidean distance is
// taken. With a system whose axes are the target lengths along three
// directions, a distance of 1 is one target length. The system is borrowed and
// must outlive the functor.

class AnisotropicDistanceToEdge {
public:
    explicit AnisotropicDistanceToEdge(const CoordinateSystem<3>& system)
        : system_(system) {}

    double operator()(const Point<3>& point, const OwnerSegment<3>& segment) const {
        const OwnerSegment<3> local{system_.coordinates(segment.vertex(0)),
                                    system_.coordinates(segment.vertex(1))};
        return point_segment_distance(system_.coordinates(point), local).distance;
    }

private:
    const CoordinateSystem<3>& system_;
};

class AnisotropicDistanceToTriangle {
public:
    explicit AnisotropicDistanceToTriangle(const CoordinateSystem<3>& system)
        : system_(system) {}

    double operator()(const Point<3>& point, const OwnerTriangle<3>& triangle) const {
        const OwnerTriangle<3> local{system_.coordinates(triangle.vertex(0)),
                                     system_.coordinates(triangle.vertex(1)),
                                     system_.coordinates(triangle.vertex(2))};
        return point_triangle_distance(system_.coordinates(point), local).distance;
    }

private:
    const CoordinateSystem<3>& system_;
};

}  // namespace ostra
