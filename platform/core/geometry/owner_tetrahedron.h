#pragma once

#include <array>

#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/owner_triangle.h"

namespace ostra {

// A tetrahedron that holds copies of its four vertices.
class OwnerTetrahedron {
public:
    OwnerTetrahedron(const Point<3>& vertex0, const Point<3>& vertex1,
                     const Point<3>& vertex2, const Point<3>& vertex3)
        : vertices_{{vertex0, vertex1, vertex2, vertex3}} {}

    const std::array<Point<3>, 4>& vertices() const { return vertices_; }
    const Point<3>& vertex(local_index_t index) const { return vertices_[index]; }

    Point<3> barycenter() const {
        return (vertices_[0] + vertices_[1] + vertices_[2] + vertices_[3]) / 4.;
    }

    // Positive when vertex 3 lies on the side of the triangle (0, 1, 2) toward
    // which its right-hand normal points. Floating-point value: use orient3d
    // for an exact sign.
    double signed_volume() const {
        const Vector<3> edge1{vertices_[0], vertices_[1]};
        const Vector<3> edge2{vertices_[0], vertices_[2]};
        const Vector<3> edge3{vertices_[0], vertices_[3]};
        return edge1.cross(edge2).dot(edge3) / 6.;
    }
    double volume() const { return std::fabs(signed_volume()); }

    // The triangle of the three vertices other than `opposite_vertex`, in
    // increasing local order.
    OwnerTriangle<3> facet(local_index_t opposite_vertex) const {
        std::array<Point<3>, 3> points;
        local_index_t next = 0;
        for (local_index_t v = 0; v < 4; ++v) {
            if (v != opposite_vertex) points[next++] = vertices_[v];
        }
        return {points[0], points[1], points[2]};
    }

    BoundingBox<3> bounding_box() const {
        BoundingBox<3> box;
        for (const auto& vertex : vertices_) box.add_point(vertex);
        return box;
    }

private:
    std::array<Point<3>, 4> vertices_;
};

}  // namespace ostra
