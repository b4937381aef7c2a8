#pragma once

#include "platform/remeshing/metric.h"

namespace ostra {

template <index_t D>
class ConstantMetric;

// The same target lengths everywhere: either one length in every direction,
// or one length along each of D orthogonal axes.
template <>
class OPENOSTRA_API ConstantMetric<3> final : public Metric<3> {
public:
    // Throws OpenOstraException unless `length` is positive and finite.
    explicit ConstantMetric(double length);
    // `axes`: D orthogonal directions whose lengths are the target lengths
    // along them. Throws OpenOstraException for a zero or non-orthogonal axis.
    explicit ConstantMetric(const Frame<3>& axes);

    // The same metric for the space scaled by `factor` (positive): every
    // target length times `factor`.
    ConstantMetric scaled(double factor) const;

    double length(const Point<3>& point, const Vector<3>& direction) const override;
    std::array<double, 3> grid_lengths() const override;
    CoordinateSystem<3> coordinate_system(const Point<3>& point) const override;

private:
    // Unit axes and the target length along each.
    Frame<3> unit_axes_;
    std::array<double, 3> lengths_{};
    CoordinateSystem<3> system_;
};

}  // namespace ostra
