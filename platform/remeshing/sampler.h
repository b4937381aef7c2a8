#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "absl/types/span.h"
#include "platform/core/basic/export.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point.h"
#include "platform/remeshing/metric.h"

namespace ostra {

// Front elements of the advancing-front samplers: a segment on a surface, a
// triangle in a block.
using Edge = std::pair<Point<3>, Point<3>>;
using Triangle = OwnerTriangle<3>;

// Advancing-front point sampler driven by a metric. A regular grid of cells
// remembers the placed points; a queue of front elements (Element) proposes
// candidate points; a candidate is kept only when no placed point lies closer
// than TOO_CLOSE in metric units, and a kept point makes new front elements
// with the placed points closer than NEIGHBOURHOOD.
//
// Subclasses say where the domain is (compute_bbox), what seeds it
// (add_initial_points, through add_point_to_cells), what the first front is
// (initial_queue_elements), where front elements propose points, each with
// the index of the mesh element hosting it (compute_potential_points), and
// which front elements a kept point makes with its neighbours
// (compute_new_elements, given the neighbours nearest first).
template <typename Element>
class OPENOSTRA_API Sampler {
public:
    static constexpr double TOO_CLOSE = 0.76;
    static constexpr double NEIGHBOURHOOD = 1.24;
    // Two neighbours closer than this (in metric units) are one point.
    static constexpr double SAME_POINT = 1e-6;
    static constexpr index_t MAXIMUM_CELL_NUMBER = 10000000;

    struct PotentialPoint {
        index_t element{NO_ID};
        Point<3> point;
    };
    // Kept points per hosting element, in the order the elements were first
    // met: the same input gives the same map.
    using Result = LinkedHashMap<index_t, std::vector<Point<3>>>;

    explicit Sampler(const Metric<3>& metric);
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;
    virtual ~Sampler();

    // Runs the whole loop; may be called again (it starts afresh).
    Result sample();

    virtual void add_initial_points() = 0;
    virtual std::vector<Element> initial_queue_elements() = 0;
    virtual std::vector<PotentialPoint> compute_potential_points(
        const Element& element) = 0;
    virtual std::vector<Element> compute_new_elements(
        absl::Span<const Point<3>> neighbours, const Point<3>& point) = 0;
    virtual BoundingBox<3> compute_bbox() = 0;

protected:
    const Metric<3>& metric() const { return metric_; }
    // Records `point` as placed (a seed); ignored outside the grid.
    void add_point_to_cells(const Point<3>& point);

private:
    class Impl;
    const Metric<3>& metric_;
    std::unique_ptr<Impl> impl_;
};

extern template class OPENOSTRA_API Sampler<Edge>;
extern template class OPENOSTRA_API Sampler<Triangle>;

}  // namespace ostra
