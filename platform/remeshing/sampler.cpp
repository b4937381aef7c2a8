/*
 * Runs an advancing-front point sampler shared by Sampler<Edge> and Sampler<Triangle>. sample()
 * builds an Impl holding a regular grid over compute_bbox(), seeds it through add_initial_points
 * and initial_queue_elements, then pops front elements and asks compute_potential_points for
 * candidates. A candidate is kept unless it falls outside the grid or lies within TOO_CLOSE, in
 * metric distance, of a stored point. A kept point is stored in its grid cells and, when it has at
 * least two neighbours, spawns new front elements through compute_new_elements. Impl exists only
 * during sample().
 */
#include "platform/remeshing/sampler.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "platform/core/basic/attribute.h"
#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"
#include "platform/core/geometry/light_regular_grid.h"
#include "platform/core/geometry/point_distance.h"

namespace ostra {

namespace {

using CellPoints = std::vector<Point<3>>;
using Cells = LightRegularGrid<3>::CellsAroundPoint;

// The range of cell indices [begin, end) along each axis.
struct CellWindow {
    std::array<index_t, 3> begin;
    std::array<index_t, 3> end;
};

}  // namespace

// The state of one sample() run: the grid of placed points, the front and
// the kept points.
template <typename Element>
class Sampler<Element>::Impl {
public:
    // An empty box leaves grid_ unset, so cells_of returns no cells and every candidate is
    // dropped.
    Impl(const Metric<3>& metric, const BoundingBox<3>& box) : metric_(metric) {
        if (box.empty()) return;
        const auto lengths = metric.grid_lengths();
        // The target cell length is TOO_CLOSE times the smallest metric grid length; the grid
        // builder also bounds the number of cells by MAXIMUM_CELL_NUMBER.
        const double target =
            TOO_CLOSE * *std::min_element(lengths.begin(), lengths.end());
        grid_.emplace(build_grid_from_bbox_target_length_and_maximum_cell_number(
            box, target, MAXIMUM_CELL_NUMBER));
        // One value per grid cell: the points stored in that cell.
        cell_attributes_.resize(grid_->nb_cells());
        cell_points_ =
            cell_attributes_.find_or_create_attribute<VariableAttribute, CellPoints>(
                "cell points", CellPoints{});
    }

    std::deque<Element>& queue() { return queue_; }
    Result take_result() { return std::move(result_); }

    // Kept points make new front elements with their neighbours.
    template <typename NewElements>
    void try_add(index_t element, const Point<3>& point,
                 const NewElements& new_elements) {
        const auto cells = cells_of(point);
        // A point outside the grid or too close to a stored one is dropped with no effect on the
        // state.
        if (cells.empty() || too_close(cells, point)) return;
        const auto near = neighbours(cells, point);
        // New front elements need at least two nearby points, given nearest first.
        if (near.size() >= 2) {
            for (auto& new_element : new_elements(near, point)) {
                queue_.push_back(std::move(new_element));
            }
        }
        // The point is stored only after the neighbour search, so it never finds itself.
        add_to_cells(cells, point);
        result_[element].push_back(point);
    }

    void add_point_to_cells(const Point<3>& point) {
        const auto cells = cells_of(point);
        if (!cells.empty()) add_to_cells(cells, point);
    }

private:
    Cells cells_of(const Point<3>& point) const {
        if (!grid_) return {};
        return grid_->cells(point);
    }

    void add_to_cells(const Cells& cells, const Point<3>& point) {
        for (const auto& cell : cells) {
            cell_points_->modify_value(
                grid_->cell_index(cell),
                [&point](CellPoints& points) { points.push_back(point); });
        }
    }

    // Along each axis, widens the cells holding the point by the metric length times factor,
    // counted in cells and rounded up. For example, length 2, factor 1.5 and cell length 1 give
    // half_width 3, so cell 5 alone becomes [2, 9). The result is clamped to the grid.
    CellWindow window(const Cells& cells, const Point<3>& point, double factor) const {
        CellWindow result;
        const auto& system = grid_->grid_coordinate_system();
        for (local_index_t d = 0; d < 3; ++d) {
            const auto direction = system.direction(d).normalize();
            const auto half_width =
                static_cast<index_t>(std::ceil(metric_.length(point, direction) * factor /
                                               grid_->cell_length_in_direction(d)));
            index_t low = cells.front()[d];
            index_t high = low;
            for (const auto& cell : cells) {
                low = std::min(low, cell[d]);
                high = std::max(high, cell[d]);
            }
            // Clamps at 0 instead of subtracting, which would wrap around for unsigned indices.
            result.begin[d] = low <= half_width ? 0 : low - half_width;
            // The sum is taken in 64 bits so it cannot overflow before the clamp to the grid size.
            result.end[d] = static_cast<index_t>(std::min<std::uint64_t>(
                grid_->nb_cells_in_direction(d), std::uint64_t{high} + half_width + 1));
        }
        return result;
    }

    // Calls stop(point) for the points stored in the window's cells, axis 2
    // outermost, axis 0 innermost, until it returns true; returns whether it
    // did.
    template <typename Stop>
    bool any_window_point(const CellWindow& cells, const Stop& stop) const {
        for (index_t k = cells.begin[2]; k < cells.end[2]; ++k) {
            for (index_t j = cells.begin[1]; j < cells.end[1]; ++j) {
                for (index_t i = cells.begin[0]; i < cells.end[0]; ++i) {
                    for (const auto& stored :
                         cell_points_->value(grid_->cell_index({i, j, k}))) {
                        if (stop(stored)) return true;
                    }
                }
            }
        }
        return false;
    }

    bool too_close(const Cells& cells, const Point<3>& point) const {
        // Both distance tests work in the metric's coordinate system at the point, where TOO_CLOSE
        // and NEIGHBOURHOOD are compared directly.
        const auto system = metric_.coordinate_system(point);
        const auto coordinates = system.coordinates(point);
        return any_window_point(
            window(cells, point, TOO_CLOSE), [&](const Point<3>& stored) {
                return point_point_distance(coordinates, system.coordinates(stored)) <
                       TOO_CLOSE;
            });
    }

    // The placed points closer than NEIGHBOURHOOD, nearest first (by metric
    // distance weighted by the length along the direction between them).
    std::vector<Point<3>> neighbours(const Cells& cells, const Point<3>& point) const {
        const auto system = metric_.coordinate_system(point);
        const auto coordinates = system.coordinates(point);
        std::vector<std::pair<double, Point<3>>> retained;
        any_window_point(
            window(cells, point, NEIGHBOURHOOD), [&](const Point<3>& stored) {
                const double distance =
                    point_point_distance(coordinates, system.coordinates(stored));
                if (distance < NEIGHBOURHOOD) {
                    const auto direction = Vector<3>{stored, point}.normalize();
                    retained.emplace_back(metric_.length(point, direction) * distance,
                                          stored);
                }
                // Always returns false, so the whole window is visited.
                return false;
            });
        // A stable sort keeps window order, axis 2 outermost, among equal weights.
        std::stable_sort(retained.begin(), retained.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Point<3>> result;
        result.reserve(retained.size());
        for (const auto& entry : retained) result.push_back(entry.second);
        return result;
    }

    const Metric<3>& metric_;
    std::optional<LightRegularGrid<3>> grid_;
    AttributeManager cell_attributes_;
    std::shared_ptr<VariableAttribute<CellPoints>> cell_points_;
    std::deque<Element> queue_;
    Result result_;
};

template <typename Element>
Sampler<Element>::Sampler(const Metric<3>& metric) : metric_(metric) {}

template <typename Element>
Sampler<Element>::~Sampler() = default;

template <typename Element>
typename Sampler<Element>::Result Sampler<Element>::sample() {
    const Timer timer;
    // A fresh Impl for each call, so every run starts with an empty grid, front and result.
    impl_ = std::make_unique<Impl>(metric_, compute_bbox());
    // Initial points go into the grid before any front element is processed, so candidates are
    // tested against them.
    add_initial_points();
    auto& queue = impl_->queue();
    for (auto& element : initial_queue_elements()) queue.push_back(std::move(element));
    const auto new_elements = [this](absl::Span<const Point<3>> near,
                                     const Point<3>& point) {
        return compute_new_elements(near, point);
    };
    // try_add can push new elements while the queue is being consumed. The loop runs until no kept
    // point adds any more.
    while (!queue.empty()) {
        const Element element = std::move(queue.front());
        queue.pop_front();
        for (const auto& candidate : compute_potential_points(element)) {
            impl_->try_add(candidate.element, candidate.point, new_elements);
        }
    }
    Logger::trace("Sampling done in ", timer.duration());
    auto result = impl_->take_result();
    // Dropping impl_ frees the grid, so add_point_to_cells works only while sample() is running.
    impl_.reset();
    return result;
}

template <typename Element>
void Sampler<Element>::add_point_to_cells(const Point<3>& point) {
    impl_->add_point_to_cells(point);
}

template class Sampler<Edge>;
template class Sampler<Triangle>;

}  // namespace ostra
