#pragma once

#include <array>

#include "platform/remeshing/metric.h"

namespace ostra {

// Another metric's target lengths, every one times a factor: a computation
// can try sizes near the one asked for without copying the metric. The
// metric must outlive it.
template <index_t D>
class ScaledMetric final : public Metric<D> {
public:
    explicit ScaledMetric(const Metric<D>& metric, double factor = 1.)
        : metric_(metric), factor_(factor) {}

    double factor() const { return factor_; }
    void set_factor(double factor) { factor_ = factor; }

    double length(const Point<D>& point, const Vector<D>& direction) const override {
        return metric_.length(point, direction) * factor_;
    }

    std::array<double, D> grid_lengths() const override {
        auto lengths = metric_.grid_lengths();
        for (auto& length : lengths) length *= factor_;
        return lengths;
    }

    // Coordinates count target lengths: longer lengths, longer axes.
    CoordinateSystem<D> coordinate_system(const Point<D>& point) const override {
        const auto system = metric_.coordinate_system(point);
        return CoordinateSystem<D>{system.origin(), system.axes().rescale(factor_)};
    }

private:
    const Metric<D>& metric_;
    double factor_;
};

}  // namespace ostra
