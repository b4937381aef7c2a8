#pragma once

#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/coordinate_system.h"

namespace ostra {

// The ellipse (D = 2) or ellipsoid (D = 3) centre + sum_k t_k * axis_k with
// sum_k t_k^2 <= 1: the image of the unit ball by the axes, which are its
// semi-axes when orthogonal. Throws OpenOstraException on construction when
// the axes are linearly dependent.
template <index_t D>
class Ellipse {
public:
    Ellipse(const Point<D>& center, const Frame<D>& axes) : system_{center, axes} {}

    const Point<D>& center() const { return system_.origin(); }
    const Frame<D>& axes() const { return system_.axes(); }

    // The smallest axis-aligned box around the ellipse: along coordinate i it
    // reaches sqrt(sum_k axis_k[i]^2) from the centre.
    BoundingBox<D> bounding_box() const {
        Point<D> reach;
        for (index_t i = 0; i < D; ++i) {
            double squared = 0;
            for (index_t k = 0; k < D; ++k) {
                squared += system_.direction(k)[i] * system_.direction(k)[i];
            }
            reach.set_value(i, std::sqrt(squared));
        }
        return {center() - reach, center() + reach};
    }

    // Boundary included.
    bool contains(const Point<D>& point) const {
        return Vector<D>{system_.coordinates(point)}.length2() <= 1.;
    }

private:
    CoordinateSystem<D> system_;
};

using Ellipse3D = Ellipse<3>;

}  // namespace ostra
