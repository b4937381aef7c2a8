/*
 * Makes builders for 3D point sets; the private constructor keeps create() the only way to get
 * one.
 */
#include "platform/core/mesh/point_set_builder.h"

namespace ostra {

std::unique_ptr<PointSetBuilder<3>> PointSetBuilder<3>::create(PointSet<3>& mesh) {
    return std::unique_ptr<PointSetBuilder>{new PointSetBuilder{mesh}};
}

}  // namespace ostra
