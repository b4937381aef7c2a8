#pragma once

#include <array>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/frame.h"

namespace ostra {

// An origin and D independent axes (not necessarily unit or orthogonal).
// Coordinates of a point are its components along the axes from the origin:
// point = origin + sum_k coordinates[k] * direction(k).
template <index_t D>
class CoordinateSystem {
public:
    // The global system: zero origin, identity axes.
    CoordinateSystem() = default;
    CoordinateSystem(const Point<D>& origin, const Frame<D>& axes);

    const Point<D>& origin() const { return origin_; }
    const Vector<D>& direction(local_index_t index) const { return axes_.direction(index); }
    const Frame<D>& axes() const { return axes_; }

    // Throws OpenOstraException when the axes are linearly dependent.
    Point<D> coordinates(const Point<D>& global) const;
    Point<D> global_coordinates(const Point<D>& local) const;

private:
    Point<D> origin_;
    Frame<D> axes_;
    // Rows are the dual basis: coordinates[k] = inverse_rows_[k] . (point - origin).
    std::array<Vector<D>, D> inverse_rows_{axes_identity()};

    static std::array<Vector<D>, D> axes_identity() {
        std::array<Vector<D>, D> rows;
        for (index_t k = 0; k < D; ++k) rows[k].set_value(k, 1.);
        return rows;
    }
};

using CoordinateSystem3D = CoordinateSystem<3>;

extern template class OPENOSTRA_API CoordinateSystem<2>;
extern template class OPENOSTRA_API CoordinateSystem<3>;

}  // namespace ostra
