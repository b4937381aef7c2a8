#include "platform/core/geometry/plane_projection.h"

#include <algorithm>
#include <array>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"

namespace ostra {

PlaneProjection::PlaneProjection(const OwnerTriangle<3>& triangle) {
    const auto& v = triangle.vertices();
    if (are_collinear(v[0], v[1], v[2])) {
        throw OpenOstraPlatformException(
            "Geometry", "[PlaneProjection] Triangle vertices are collinear");
    }
    const auto normal = Vector<3>{v[0], v[1]}.cross(Vector<3>{v[0], v[2]});
    // Dropping the largest normal component keeps the image well shaped; the
    // exact test guarantees it is not flat whatever the rounding.
    std::array<local_index_t, 3> dropped_order{0, 1, 2};
    std::sort(dropped_order.begin(), dropped_order.end(),
              [&](local_index_t i, local_index_t j) {
                  return std::fabs(normal[i]) > std::fabs(normal[j]);
              });
    for (const auto dropped : dropped_order) {
        first_ = (dropped + 1) % 3;
        second_ = (dropped + 2) % 3;
        if (!are_collinear((*this)(v[0]), (*this)(v[1]), (*this)(v[2]))) return;
    }
}

}  // namespace ostra
