/*
 * Helpers shared by the remeshing sampling tests. BoxSampling builds a tetrahedral box model and
 * wraps it in sampling data at one constant target length. The free functions flatten a sampler's
 * per-element result into a single point list and measure spacing within it or to a probe point.
 */
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/sampler.h"
#include "platform/remeshing/sampling_data.h"

namespace ostra {

// The box [0, 2]^3 of 2 x 2 x 2 unit cells held by sampling data at a
// constant target length.
struct BoxSampling {
    explicit BoxSampling(double length, TetrahedralBoxModelOptions options = {})
        : model(create_tetrahedral_box_model(options)),
          metric(length),
          data(model, metric) {}

    // Declared before metric and data because members are initialised in declaration order, and
    // data is built from both model and metric.
    BRep model;
    ConstantMetric<3> metric;
    SamplingData<BRep> data;
};

// Concatenates the kept points of every entry in the result's iteration order; points repeated
// across elements are kept as repeats.
template <typename Result>
std::vector<Point<3>> all_points(const Result& result) {
    std::vector<Point<3>> points;
    for (const auto& [element, kept] : result)
        points.insert(points.end(), kept.begin(), kept.end());
    return points;
}

// Compares every pair once, so the cost is quadratic; with fewer than two points the result stays
// the largest double.
inline double smallest_distance(const std::vector<Point<3>>& points) {
    double smallest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            smallest = std::min(smallest, point_point_distance(points[i], points[j]));
        }
    }
    return smallest;
}

// An empty list leaves the largest double as the result.
inline double distance_to_nearest(const std::vector<Point<3>>& points,
                                  const Point<3>& probe) {
    double nearest = std::numeric_limits<double>::max();
    for (const auto& point : points)
        nearest = std::min(nearest, point_point_distance(point, probe));
    return nearest;
}

}  // namespace ostra
