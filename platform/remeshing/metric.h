#pragma once

#include <array>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/coordinate_system.h"

namespace ostra {

// A field of target edge lengths: at each point, the length an edge should
// have along each direction. Queries are const and safe from several threads.
template <index_t D>
class Metric {
public:
    Metric() = default;
    Metric(const Metric&) = delete;
    Metric& operator=(const Metric&) = delete;
    virtual ~Metric() = default;

    // The target length at `point` along the unit vector `direction`; positive.
    virtual double length(const Point<D>& point, const Vector<D>& direction) const = 0;

    // The smallest target lengths along the coordinate axes over the whole
    // domain, used to size search grids.
    virtual std::array<double, D> grid_lengths() const = 0;

    // A system in which the Euclidean distance between the coordinates of two
    // points near `point` is their distance measured in target lengths.
    virtual CoordinateSystem<D> coordinate_system(const Point<D>& point) const = 0;
};

}  // namespace ostra
