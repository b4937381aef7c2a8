#include "platform/core/geometry/bounding_box.h"

#include <algorithm>

#include "platform/core/geometry/owner_triangle.h"

namespace ostra::detail {
namespace {

// True when the projections of the triangle (relative to the box centre) and
// of the box on `axis` are disjoint.
bool separates(const Vector<3>& axis, const std::array<Vector<3>, 3>& corners,
               const Vector<3>& half_extents) {
    const double p0 = axis.dot(corners[0]);
    const double p1 = axis.dot(corners[1]);
    const double p2 = axis.dot(corners[2]);
    double radius = 0;
    for (local_index_t i = 0; i < 3; ++i) radius += half_extents[i] * std::fabs(axis[i]);
    return std::min({p0, p1, p2}) > radius || std::max({p0, p1, p2}) < -radius;
}

}  // namespace

// Separating axis test (Akenine-Moeller): box faces, triangle plane, and the
// nine cross products of box axes with triangle edges.
bool box_triangle_intersect(const BoundingBox<3>& box, const OwnerTriangle<3>& triangle) {
    if (box.empty()) return false;
    const auto center = box.center();
    const Vector<3> half_extents{box.diagonal() * 0.5};
    std::array<Vector<3>, 3> corners;
    for (local_index_t v = 0; v < 3; ++v)
        corners[v] = Vector<3>{center, triangle.vertex(v)};
    std::array<Vector<3>, 3> axes;
    for (local_index_t i = 0; i < 3; ++i) axes[i].set_value(i, 1.);
    for (const auto& axis : axes) {
        if (separates(axis, corners, half_extents)) return false;
    }
    const std::array<Vector<3>, 3> edges{corners[1] - corners[0], corners[2] - corners[1],
                                         corners[0] - corners[2]};
    if (separates(edges[0].cross(edges[1]), corners, half_extents)) return false;
    for (const auto& axis : axes) {
        for (const auto& edge : edges) {
            if (separates(axis.cross(edge), corners, half_extents)) return false;
        }
    }
    return true;
}

}  // namespace ostra::detail
