#pragma once

#include <limits>
#include <span>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/bounding_box.h"

namespace ostra {

// Bounding-box hierarchy over a fixed list of element boxes; element i is the
// i-th box given at construction. Queries are const and may run from several
// threads at once (the functors they call must allow it too).
//
// Tree order: the build sorts the elements by recursive median split. A range
// of elements is split at its middle position (the first half gets the
// smaller half of the count) after ordering it by the box centres' coordinate
// along the widest axis of those centres, ties by element index; ranges of one
// element are leaves. element_order() gives the resulting order, which depends
// on the boxes alone.
template <index_t D>
class AABBTree {
public:
    struct ClosestElement {
        index_t element{NO_ID};
        Point<D> nearest_point;
        double distance{std::numeric_limits<double>::max()};
    };

    // A tree with no element.
    AABBTree() = default;
    // Throws OpenOstraException when there are 2^31 boxes or more.
    explicit AABBTree(const std::vector<BoundingBox<D>>& boxes);

    index_t nb_bboxes() const { return static_cast<index_t>(elements_.size()); }
    // The box of all elements; empty when the tree is.
    BoundingBox<D> bounding_box() const {
        return nodes_.empty() ? BoundingBox<D>{} : nodes_[0];
    }
    // Position p holds the element at rank p in the tree order.
    std::span<const index_t> element_order() const { return elements_; }

    // The element nearest to `query` under `element_distance`, a callable
    // (const Point<D>& query, index_t element) -> a pair (distance, nearest
    // point of the element). The distance must never be below the distance
    // from the query to the element's box: subtrees whose box is farther than
    // the best distance so far are skipped. Among equally near elements, the
    // smallest index wins. An empty tree gives element NO_ID.
    template <typename ElementDistance>
    ClosestElement closest_element_box(const Point<D>& query,
                                       const ElementDistance& element_distance) const {
        ClosestElement closest;
        if (nb_bboxes() != 0) find_closest(root(), query, element_distance, closest);
        return closest;
    }

    // Calls action(element) for every element whose box intersects `box`
    // (touching counts), in tree order.
    template <typename Action>
    void compute_bbox_element_bbox_intersections(const BoundingBox<D>& box,
                                                 Action&& action) const {
        visit_elements(
            [&box](const BoundingBox<D>& node) { return node.intersects(box); }, action);
    }

    // The elements whose box contains `point` (boundary included), by
    // increasing index.
    std::vector<index_t> containing_boxes(const Point<D>& point) const;

    // Calls action(first, second) once for every unordered pair of distinct
    // elements whose boxes epsilon-intersect, with `first` earlier than
    // `second` in the tree order. Descent: starting from the root paired with
    // itself, the pair's node with the larger range is halved (the first node
    // on equal sizes), and a pair is pruned when the first node's range starts
    // at or after the end of the second's or their boxes do not
    // epsilon-intersect.
    template <typename Action>
    void compute_self_element_bbox_intersections(Action&& action) const {
        if (nb_bboxes() != 0) visit_self_pairs(root(), root(), action);
    }

private:
    // Pre-order layout: a node over a range of n tree positions is followed by
    // its left subtree (2m - 1 nodes over the first m positions), then by its
    // right subtree.
    struct Range {
        index_t node;
        index_t begin;
        index_t end;

        index_t size() const { return end - begin; }
        bool is_leaf() const { return size() == 1; }
        index_t middle() const { return begin + size() / 2; }
        Range left() const { return {node + 1, begin, middle()}; }
        Range right() const { return {node + 2 * (middle() - begin), middle(), end}; }
    };

    // An element with its box centre, ordered by the build.
    struct CenteredElement {
        Point<D> center;
        index_t element;
    };

    Range root() const { return {0, 0, nb_bboxes()}; }
    void build(const Range& range, const std::vector<BoundingBox<D>>& boxes,
               std::vector<CenteredElement>& ordered);

    template <typename ElementDistance>
    void find_closest(const Range& range, const Point<D>& query,
                      const ElementDistance& element_distance,
                      ClosestElement& closest) const {
        if (range.is_leaf()) {
            const index_t element = elements_[range.begin];
            const auto [distance, nearest_point] = element_distance(query, element);
            if (distance < closest.distance ||
                (distance == closest.distance && element < closest.element)) {
                closest = {element, nearest_point, distance};
            }
            return;
        }
        Range near = range.left();
        Range far = range.right();
        double near_distance2 = nodes_[near.node].distance2(query);
        double far_distance2 = nodes_[far.node].distance2(query);
        if (far_distance2 < near_distance2) {
            std::swap(near, far);
            std::swap(near_distance2, far_distance2);
        }
        if (near_distance2 > closest.distance * closest.distance) return;
        find_closest(near, query, element_distance, closest);
        if (far_distance2 > closest.distance * closest.distance) return;
        find_closest(far, query, element_distance, closest);
    }

    // Calls action(element) for the leaves reached through nodes whose box
    // passes `enter`.
    template <typename Enter, typename Action>
    void visit_elements(const Enter& enter, Action& action) const {
        if (nb_bboxes() != 0) visit_elements(root(), enter, action);
    }
    template <typename Enter, typename Action>
    void visit_elements(const Range& range, const Enter& enter, Action& action) const {
        if (!enter(nodes_[range.node])) return;
        if (range.is_leaf()) {
            action(elements_[range.begin]);
            return;
        }
        visit_elements(range.left(), enter, action);
        visit_elements(range.right(), enter, action);
    }

    template <typename Action>
    void visit_self_pairs(const Range& first, const Range& second, Action& action) const {
        if (first.begin >= second.end) return;
        if (!nodes_[first.node].epsilon_intersects(nodes_[second.node])) return;
        if (first.is_leaf() && second.is_leaf()) {
            if (first.begin != second.begin) {
                action(elements_[first.begin], elements_[second.begin]);
            }
            return;
        }
        if (first.size() >= second.size()) {
            visit_self_pairs(first.left(), second, action);
            visit_self_pairs(first.right(), second, action);
        } else {
            visit_self_pairs(first, second.left(), action);
            visit_self_pairs(first, second.right(), action);
        }
    }

    // Tree position p holds element elements_[p].
    std::vector<index_t> elements_;
    // Node boxes in pre-order; a leaf's box is its element's box.
    std::vector<BoundingBox<D>> nodes_;
};

using AABBTree3D = AABBTree<3>;

extern template class OPENOSTRA_API AABBTree<2>;
extern template class OPENOSTRA_API AABBTree<3>;

}  // namespace ostra
