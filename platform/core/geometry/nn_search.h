#pragma once

#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/bounding_box.h"
#include "platform/core/geometry/frame.h"

namespace ostra {

// Nearest-neighbour queries over a fixed list of points. Point i is the i-th
// point given at construction. Backed by a kd-tree (median split along the
// widest axis, leaf buckets) built in O(n log n). Queries are const, keep no
// state between calls and may run from several threads at once.
//
// Every query result is a function of the points alone, not of the tree:
// equally distant points always come in increasing index order.
template <index_t D>
class NNSearch {
public:
    // Groups of colocated points, see colocated_index_mapping.
    struct ColocatedInfo {
        // Entry i is the group of point i. Groups are numbered 0, 1, ... in the
        // order of their first member, so a group's number is never above the
        // index of its first member.
        std::vector<index_t> colocated_mapping;
        // The first member of each group, in group order.
        std::vector<Point<D>> unique_points;
    };

    // Throws OpenOstraException when there are NO_ID points or more.
    explicit NNSearch(std::vector<Point<D>> points);

    index_t nb_points() const { return static_cast<index_t>(points_.size()); }
    const Point<D>& point(index_t index) const { return points_[index]; }

    // The nearest point; among equally near points, the smallest index.
    // NO_ID when the search holds no point.
    index_t closest_neighbor(const Point<D>& point) const;

    // The min(k, nb_points()) nearest points, by increasing distance, then
    // increasing index.
    std::vector<index_t> closest_neighbors(const Point<D>& point, index_t k) const;

    // The points at distance <= radius, by increasing distance, then
    // increasing index. Throws OpenOstraException when radius is negative.
    std::vector<index_t> radius_neighbors(const Point<D>& point, double radius) const;

    // The points inside the closed ellipsoid centred at `point` whose
    // semi-axes are the frame's directions, i.e. the points whose coordinates
    // in CoordinateSystem(point, frame) have a length <= 1. Ordered by that
    // length (the anisotropic distance), then by increasing index.
    // Throws OpenOstraException when the directions are linearly dependent.
    std::vector<index_t> frame_neighbors(const Point<D>& point,
                                         const Frame<D>& frame) const;

    // Groups points that lie within `epsilon` (inclusive) of each other.
    // Rule: points are taken in index order; point i joins the group of the
    // smallest index j < i with distance(i, j) <= epsilon, or else opens a new
    // group. Groups thus chain: a point may join a group through a member
    // that is not the group's first.
    // The per-point searches run in parallel; the result does not depend on
    // their schedule. Throws OpenOstraException when epsilon is negative.
    ColocatedInfo colocated_index_mapping(double epsilon) const;

    // As above, with "j within tolerance of i" meaning that j lies in the
    // frame_neighbors ellipsoid of `frame` centred at i (a symmetric relation).
    // Throws OpenOstraException when the directions are linearly dependent.
    ColocatedInfo colocated_index_mapping(const Frame<D>& frame) const;

private:
    // Heap layout: node i has children 2i + 1 and 2i + 2. A node covers a
    // range of tree positions; ranges of at most LEAF_SIZE points are leaves,
    // larger ones split at their middle position.
    struct Node {
        double split{0};
        // Smallest point index below the node, for queries that look for
        // small indices first.
        index_t min_id{NO_ID};
        local_index_t axis{0};
    };
    struct TreePoint {
        Point<D> point;
        index_t id;
    };
    struct Range {
        index_t node;
        index_t begin;
        index_t end;
    };
    static constexpr index_t LEAF_SIZE = 16;

    static bool is_leaf(const Range& range) {
        return range.end - range.begin <= LEAF_SIZE;
    }
    static index_t middle(const Range& range) {
        return range.begin + (range.end - range.begin) / 2;
    }
    static Range left(const Range& range) {
        return {2 * range.node + 1, range.begin, middle(range)};
    }
    static Range right(const Range& range) {
        return {2 * range.node + 2, middle(range), range.end};
    }
    Range root() const { return {0, 0, nb_points()}; }

    static index_t nb_nodes(const Range& range);
    void build(const Range& range);
    BoundingBox<D> range_box(const Range& range) const;

    template <typename Collector>
    void collect_nearest(const Range& range, const Point<D>& query, double box_distance2,
                         std::array<double, D>& offsets, Collector& collector) const;
    template <typename Visitor>
    void visit_box(const Range& range, const BoundingBox<D>& box, const index_t& id_limit,
                   Visitor& visitor) const;
    template <typename Measure>
    std::vector<index_t> neighbors_within(const Point<D>& center,
                                          const Measure& measure) const;
    template <typename Measure>
    ColocatedInfo colocated_within(const Measure& measure) const;

    std::vector<Point<D>> points_;
    // The points again, in tree order, so that the build and the leaves work
    // on contiguous memory.
    std::vector<TreePoint> tree_;
    std::vector<Node> nodes_;
};

using NNSearch3D = NNSearch<3>;

extern template class OPENOSTRA_API NNSearch<2>;
extern template class OPENOSTRA_API NNSearch<3>;

}  // namespace ostra
