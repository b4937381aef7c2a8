#pragma once

#include <array>
#include <optional>

#include "platform/core/geometry/bounding_box.h"

namespace ostra {

// A triangle that holds copies of its three vertices.
template <index_t D>
class OwnerTriangle {
public:
    OwnerTriangle(const Point<D>& vertex0, const Point<D>& vertex1,
                  const Point<D>& vertex2)
        : vertices_{{vertex0, vertex1, vertex2}} {}

    const std::array<Point<D>, 3>& vertices() const { return vertices_; }
    const Point<D>& vertex(local_index_t index) const { return vertices_[index]; }

    Point<D> barycenter() const {
        return (vertices_[0] + vertices_[1] + vertices_[2]) / 3.;
    }

    // Unsigned area, in any dimension (from the Gram determinant of the edges).
    double area() const {
        const Vector<D> edge0{vertices_[0], vertices_[1]};
        const Vector<D> edge1{vertices_[0], vertices_[2]};
        const double dot = edge0.dot(edge1);
        const double gram = edge0.length2() * edge1.length2() - dot * dot;
        return 0.5 * std::sqrt(std::max(gram, 0.));
    }

    // Unit normal by the right-hand rule on the vertex order; nothing when the
    // triangle is too flat to define one (cross product length not above
    // GLOBAL_EPSILON).
    std::optional<Vector<D>> normal() const requires(D == 3) {
        const auto cross = Vector<D>{vertices_[0], vertices_[1]}.cross(
            Vector<D>{vertices_[0], vertices_[2]});
        const double length = cross.length();
        if (length <= GLOBAL_EPSILON) return std::nullopt;
        return cross / length;
    }

    BoundingBox<D> bounding_box() const {
        BoundingBox<D> box;
        for (const auto& vertex : vertices_) box.add_point(vertex);
        return box;
    }

private:
    std::array<Point<D>, 3> vertices_;
};

using OwnerTriangle2D = OwnerTriangle<2>;
using OwnerTriangle3D = OwnerTriangle<3>;

}  // namespace ostra
