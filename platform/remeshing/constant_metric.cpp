#include "platform/remeshing/constant_metric.h"

#include <cmath>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

[[noreturn]] void fail(const std::string& message) {
    throw OpenOstraPlatformException("Remeshing",
                                     absl::StrCat("[ConstantMetric] ", message));
}

Frame<3> scaled_axes(const Frame<3>& unit_axes, const std::array<double, 3>& lengths) {
    Frame<3> axes;
    for (local_index_t k = 0; k < 3; ++k)
        axes.set_direction(k, unit_axes.direction(k) * lengths[k]);
    return axes;
}

double checked_length(double length) {
    if (!(length > 0) || !std::isfinite(length)) {
        fail(absl::StrCat("target length ", length, " must be positive and finite"));
    }
    return length;
}

}  // namespace

ConstantMetric<3>::ConstantMetric(double length)
    : ConstantMetric(Frame<3>{}.rescale(checked_length(length))) {}

ConstantMetric<3>::ConstantMetric(const Frame<3>& axes) {
    for (local_index_t k = 0; k < 3; ++k) {
        lengths_[k] = checked_length(axes.direction(k).length());
        // A product, not a division: Point's division refuses tiny divisors,
        // and a part drawn at a tiny scale has tiny target lengths.
        unit_axes_.set_direction(k, axes.direction(k) * (1. / lengths_[k]));
    }
    for (local_index_t k = 0; k < 3; ++k) {
        const auto next = static_cast<local_index_t>((k + 1) % 3);
        if (std::fabs(unit_axes_.direction(k).dot(unit_axes_.direction(next))) > 1e-9) {
            fail("the axes must be orthogonal");
        }
    }
    // The system's axes are the target-length vectors, so coordinates count
    // target lengths; the origin is shared by every point.
    system_ = CoordinateSystem<3>{Point<3>{}, scaled_axes(unit_axes_, lengths_)};
}

ConstantMetric<3> ConstantMetric<3>::scaled(double factor) const {
    auto lengths = lengths_;
    for (auto& length : lengths) length *= factor;
    return ConstantMetric{scaled_axes(unit_axes_, lengths)};
}

double ConstantMetric<3>::length(const Point<3>& /*point*/,
                                 const Vector<3>& direction) const {
    // Length h along u solves |coordinates(h u)| = 1.
    double squared = 0;
    for (local_index_t k = 0; k < 3; ++k) {
        const double component = unit_axes_.direction(k).dot(direction) / lengths_[k];
        squared += component * component;
    }
    return 1. / std::sqrt(squared);
}

std::array<double, 3> ConstantMetric<3>::grid_lengths() const {
    // Along coordinate axis d the target length is that of the metric along e_d.
    std::array<double, 3> result{};
    for (local_index_t d = 0; d < 3; ++d) {
        Vector<3> axis;
        axis.set_value(d, 1.);
        result[d] = length(Point<3>{}, axis);
    }
    return result;
}

CoordinateSystem<3> ConstantMetric<3>::coordinate_system(
    const Point<3>& /*point*/) const {
    return system_;
}

}  // namespace ostra
