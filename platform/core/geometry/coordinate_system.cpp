/*
 * Builds a coordinate system from an origin and D axes by checking that the axes are independent
 * and storing the rows of the inverse axis matrix. With those rows, coordinates needs one dot
 * product per axis, while global_coordinates adds the scaled axes to the origin directly.
 */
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
    // Dependence is judged on the determinant relative to the axis lengths, so
    // the test does not depend on the scale of the axes.
    double scale = 1;
    for (index_t k = 0; k < D; ++k) scale *= axes.direction(k).length();
    // The ratio |det| / (product of axis lengths) is at most 1 and equals 1 for orthogonal axes,
    // so the threshold ignores scale; for example, axes (1,0) and (1,1e-13) give det 1e-13, below
    // 1e-12 times about 1.41, and throw. The negated test also rejects a NaN determinant.
    if (!(std::fabs(matrix.determinant()) > 1e-12 * scale)) {
        throw OpenOstraPlatformException(
            "Geometry", "[CoordinateSystem] Axes are linearly dependent");
    }
    // Row k of the inverse dotted with axis j gives 1 when k == j and 0 otherwise.
    const Eigen::Matrix<double, D, D> inverse = matrix.inverse();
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

// Only D = 2 and D = 3 are compiled, matching the extern declarations.
template class CoordinateSystem<2>;
template class CoordinateSystem<3>;

}  // namespace ostra
