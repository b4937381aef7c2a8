#include "platform/core/geometry/coordinate_system.h"

#include <Eigen/Dense>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

template <index_t D>
CoordinateSystem<D>::CoordinateSystem(const Point<D>& origin, const Frame<D>& axes)
    : origin_(origin), axes_(axes) {
    Eigen::Matrix<double, D, D> matrix;
    for (index_t k = 0; k < D; ++k) {
        for (index_t i = 0; i < D; ++i) matrix(i, k) = axes.direction(k).value(i);
    }
    Eigen::FullPivLU<Eigen::Matrix<double, D, D>> lu(matrix);
    if (!lu.isInvertible()) {
        throw OpenOstraPlatformException(
            "Geometry", "[CoordinateSystem] Axes are linearly dependent");
    }
    const Eigen::Matrix<double, D, D> inverse = lu.inverse();
    for (index_t k = 0; k < D; ++k) {
        for (index_t i = 0; i < D; ++i) inverse_rows_[k].set_value(i, inverse(k, i));
    }
}

template <index_t D>
Point<D> CoordinateSystem<D>::coordinates(const Point<D>& global) const {
    const Vector<D> offset{origin_, global};
    Point<D> result;
    for (index_t k = 0; k < D; ++k) result.set_value(k, inverse_rows_[k].dot(offset));
    return result;
}

template <index_t D>
Point<D> CoordinateSystem<D>::global_coordinates(const Point<D>& local) const {
    Point<D> result{origin_};
    for (index_t k = 0; k < D; ++k) result += axes_.direction(k) * local[k];
    return result;
}

template class CoordinateSystem<2>;
template class CoordinateSystem<3>;

}  // namespace ostra
