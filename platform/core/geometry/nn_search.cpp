#include "platform/core/geometry/nn_search.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/geometry/coordinate_system.h"

namespace ostra {
namespace {

// Subtrees smaller than this are built on the calling thread: below it the
// task overhead outweighs the work.
constexpr index_t PARALLEL_BUILD_SIZE = 1 << 15;

using Candidate = std::pair<double, index_t>;

// Keeps the nearest offered point; ties go to the smaller index.
class NearestCandidate {
public:
    // Whether a point at squared distance `distance2` and index `id` or
    // above could replace the current best.
    bool may_improve(double distance2, index_t id) const {
        return Candidate{distance2, id} < best_;
    }
    void offer(double distance2, index_t id) {
        if (may_improve(distance2, id)) best_ = {distance2, id};
    }
    index_t id() const { return best_.second; }

private:
    Candidate best_{std::numeric_limits<double>::infinity(), NO_ID};
};

// Keeps the k nearest offered points, ordered by (squared distance, index).
class NearestCandidates {
public:
    // Requires k > 0.
    explicit NearestCandidates(index_t k) : k_(k) { heap_.reserve(k); }

    bool may_improve(double distance2, index_t id) const {
        return heap_.size() < k_ || Candidate{distance2, id} < heap_.front();
    }
    void offer(double distance2, index_t id) {
        if (!may_improve(distance2, id)) return;
        if (heap_.size() == k_) {
            std::pop_heap(heap_.begin(), heap_.end());
            heap_.pop_back();
        }
        heap_.emplace_back(distance2, id);
        std::push_heap(heap_.begin(), heap_.end());
    }
    std::vector<index_t> sorted_ids() {
        std::sort_heap(heap_.begin(), heap_.end());
        std::vector<index_t> ids;
        ids.reserve(heap_.size());
        for (const auto& candidate : heap_) ids.push_back(candidate.second);
        return ids;
    }

private:
    index_t k_;
    // Max-heap: the worst kept candidate is at the front.
    std::vector<Candidate> heap_;
};

// The closed ball of a radius around a centre. Offsets from the centre are
// measured by their squared length.
template <index_t D>
class BallMeasure {
public:
    explicit BallMeasure(double radius) : radius_(radius) {}

    Vector<D> half_extents() const {
        Vector<D> extents;
        for (index_t i = 0; i < D; ++i) extents.set_value(i, radius_);
        return extents;
    }
    double operator()(const Vector<D>& offset) const { return offset.length2(); }
    double limit() const { return radius_ * radius_; }

private:
    double radius_;
};

// The closed ellipsoid whose semi-axes are a frame's directions. Offsets are
// measured by the squared length of their coordinates along the directions.
template <index_t D>
class EllipsoidMeasure {
public:
    explicit EllipsoidMeasure(const Frame<D>& frame) : system_(Point<D>{}, frame) {}

    // Along axis i the ellipsoid reaches as far as the length of row i of the
    // matrix whose columns are the directions.
    Vector<D> half_extents() const {
        Vector<D> extents;
        for (index_t i = 0; i < D; ++i) {
            double squared = 0;
            for (index_t k = 0; k < D; ++k) {
                const double component = system_.direction(k).value(i);
                squared += component * component;
            }
            extents.set_value(i, std::sqrt(squared));
        }
        return extents;
    }
    double operator()(const Vector<D>& offset) const {
        return Vector<D>{system_.coordinates(offset)}.length2();
    }
    double limit() const { return 1.; }

private:
    CoordinateSystem<D> system_;
};

template <index_t D>
BoundingBox<D> box_around(const Point<D>& center, const Vector<D>& half_extents) {
    return {center - half_extents, center + half_extents};
}

}  // namespace

template <index_t D>
NNSearch<D>::NNSearch(std::vector<Point<D>> points) : points_(std::move(points)) {
    if (points_.size() >= NO_ID) {
        throw OpenOstraPlatformException("Geometry", "[NNSearch] Too many points");
    }
    tree_.resize(points_.size());
    ostra::parallel_for(tbb::blocked_range<index_t>{0, nb_points()},
                        [this](const auto& block) {
                            for (index_t id = block.begin(); id < block.end(); ++id) {
                                tree_[id] = {points_[id], id};
                            }
                        });
    nodes_.resize(nb_nodes(root()));
    build(root());
}

template <index_t D>
index_t NNSearch<D>::nb_nodes(const Range& range) {
    if (is_leaf(range)) return range.node + 1;
    // Heap indices below a node are not contiguous: take the largest.
    return std::max(nb_nodes(left(range)), nb_nodes(right(range)));
}

template <index_t D>
BoundingBox<D> NNSearch<D>::range_box(const Range& range) const {
    BoundingBox<D> box;
    for (index_t position = range.begin; position < range.end; ++position) {
        box.add_point(tree_[position].point);
    }
    return box;
}

template <index_t D>
void NNSearch<D>::build(const Range& range) {
    Node& node = nodes_[range.node];
    if (is_leaf(range)) {
        for (index_t position = range.begin; position < range.end; ++position) {
            node.min_id = std::min(node.min_id, tree_[position].id);
        }
        return;
    }
    const Vector<D> extent = range_box(range).diagonal();
    local_index_t axis = 0;
    for (local_index_t i = 1; i < D; ++i) {
        if (extent[i] > extent[axis]) axis = i;
    }
    // Ties on the coordinate are broken by index so that the tree depends on
    // the points only.
    const auto before = [axis](const TreePoint& a, const TreePoint& b) {
        return std::pair{a.point[axis], a.id} < std::pair{b.point[axis], b.id};
    };
    const auto first = tree_.begin();
    std::nth_element(first + range.begin, first + middle(range), first + range.end,
                     before);
    node.axis = axis;
    node.split = tree_[middle(range)].point[axis];
    if (range.end - range.begin >= PARALLEL_BUILD_SIZE) {
        ostra::parallel_invoke([&] { build(left(range)); }, [&] { build(right(range)); });
    } else {
        build(left(range));
        build(right(range));
    }
    node.min_id =
        std::min(nodes_[left(range).node].min_id, nodes_[right(range).node].min_id);
}

// Depth-first, nearer child first. `offsets` holds, per axis, the distance
// from the query to the slab of the current cell, so `box_distance2` (their
// squared sum) bounds every point of the cell from below.
template <index_t D>
template <typename Collector>
void NNSearch<D>::collect_nearest(const Range& range, const Point<D>& query,
                                  double box_distance2, std::array<double, D>& offsets,
                                  Collector& collector) const {
    if (is_leaf(range)) {
        for (index_t position = range.begin; position < range.end; ++position) {
            const TreePoint& candidate = tree_[position];
            collector.offer(Vector<D>{query, candidate.point}.length2(), candidate.id);
        }
        return;
    }
    const Node& node = nodes_[range.node];
    const double offset = query[node.axis] - node.split;
    const Range near = offset < 0 ? left(range) : right(range);
    const Range far = offset < 0 ? right(range) : left(range);
    collect_nearest(near, query, box_distance2, offsets, collector);
    const double previous = offsets[node.axis];
    const double far_distance2 = box_distance2 - previous * previous + offset * offset;
    if (!collector.may_improve(far_distance2, nodes_[far.node].min_id)) return;
    offsets[node.axis] = offset;
    collect_nearest(far, query, far_distance2, offsets, collector);
    offsets[node.axis] = previous;
}

// Visits the points inside `box` whose index is below `id_limit`. The visitor may lower
// `id_limit` while the visit runs.
template <index_t D>
template <typename Visitor>
void NNSearch<D>::visit_box(const Range& range, const BoundingBox<D>& box,
                            const index_t& id_limit, Visitor& visitor) const {
    const Node& node = nodes_[range.node];
    if (node.min_id >= id_limit) return;
    if (is_leaf(range)) {
        for (index_t position = range.begin; position < range.end; ++position) {
            const TreePoint& candidate = tree_[position];
            if (candidate.id < id_limit && box.contains(candidate.point))
                visitor(candidate);
        }
        return;
    }
    if (box.min()[node.axis] <= node.split)
        visit_box(left(range), box, id_limit, visitor);
    if (box.max()[node.axis] >= node.split)
        visit_box(right(range), box, id_limit, visitor);
}

template <index_t D>
template <typename Measure>
std::vector<index_t> NNSearch<D>::neighbors_within(const Point<D>& center,
                                                   const Measure& measure) const {
    std::vector<Candidate> found;
    auto collect = [&](const TreePoint& candidate) {
        const double value = measure(Vector<D>{center, candidate.point});
        if (value <= measure.limit()) found.emplace_back(value, candidate.id);
    };
    visit_box(root(), box_around(center, measure.half_extents()), NO_ID, collect);
    std::sort(found.begin(), found.end());
    std::vector<index_t> ids;
    ids.reserve(found.size());
    for (const auto& candidate : found) ids.push_back(candidate.second);
    return ids;
}

template <index_t D>
template <typename Measure>
typename NNSearch<D>::ColocatedInfo NNSearch<D>::colocated_within(
    const Measure& measure) const {
    const Vector<D> half_extents = measure.half_extents();
    // Entry i: the smallest index j < i within tolerance of point i, or NO_ID.
    std::vector<index_t> earliest(nb_points(), NO_ID);
    ostra::parallel_for(
        tbb::blocked_range<index_t>{0, nb_points()}, [&](const auto& block) {
            for (index_t i = block.begin(); i < block.end(); ++i) {
                const Point<D>& center = points_[i];
                index_t smallest = i;
                auto keep_smaller = [&](const TreePoint& candidate) {
                    if (measure(Vector<D>{center, candidate.point}) <= measure.limit()) {
                        smallest = candidate.id;
                    }
                };
                visit_box(root(), box_around(center, half_extents), smallest,
                          keep_smaller);
                if (smallest != i) earliest[i] = smallest;
            }
        });
    ColocatedInfo info;
    info.colocated_mapping.resize(nb_points());
    for (index_t i = 0; i < nb_points(); ++i) {
        if (earliest[i] == NO_ID) {
            info.colocated_mapping[i] = static_cast<index_t>(info.unique_points.size());
            info.unique_points.push_back(points_[i]);
        } else {
            info.colocated_mapping[i] = info.colocated_mapping[earliest[i]];
        }
    }
    return info;
}

template <index_t D>
index_t NNSearch<D>::closest_neighbor(const Point<D>& point) const {
    NearestCandidate nearest;
    std::array<double, D> offsets{};
    collect_nearest(root(), point, 0., offsets, nearest);
    return nearest.id();
}

template <index_t D>
std::vector<index_t> NNSearch<D>::closest_neighbors(const Point<D>& point,
                                                    index_t k) const {
    k = std::min(k, nb_points());
    if (k == 0) return {};
    NearestCandidates nearest{k};
    std::array<double, D> offsets{};
    collect_nearest(root(), point, 0., offsets, nearest);
    return nearest.sorted_ids();
}

template <index_t D>
std::vector<index_t> NNSearch<D>::radius_neighbors(const Point<D>& point,
                                                   double radius) const {
    if (!(radius >= 0)) {
        throw OpenOstraPlatformException(
            "Geometry", "[NNSearch::radius_neighbors] Radius should not be negative");
    }
    return neighbors_within(point, BallMeasure<D>{radius});
}

template <index_t D>
std::vector<index_t> NNSearch<D>::frame_neighbors(const Point<D>& point,
                                                  const Frame<D>& frame) const {
    return neighbors_within(point, EllipsoidMeasure<D>{frame});
}

template <index_t D>
typename NNSearch<D>::ColocatedInfo NNSearch<D>::colocated_index_mapping(
    double epsilon) const {
    if (!(epsilon >= 0)) {
        throw OpenOstraPlatformException(
            "Geometry",
            "[NNSearch::colocated_index_mapping] Epsilon should not be negative");
    }
    return colocated_within(BallMeasure<D>{epsilon});
}

template <index_t D>
typename NNSearch<D>::ColocatedInfo NNSearch<D>::colocated_index_mapping(
    const Frame<D>& frame) const {
    return colocated_within(EllipsoidMeasure<D>{frame});
}

template class NNSearch<2>;
template class NNSearch<3>;

}  // namespace ostra
