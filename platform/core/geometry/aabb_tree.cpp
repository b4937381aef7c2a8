/*
 * Builds the tree in four steps: each box's centre is computed in parallel, a node array of 2n - 1
 * boxes is allocated, and build recursively orders the centres by a median split. Each subtree
 * fills a disjoint stretch of elements_ and nodes_ under the pre-order layout of Range. Parent
 * boxes are unions of their children's boxes, written once both subtrees are built.
 * containing_boxes reuses the header's filtered traversal and then sorts its result by element
 * index.
 */
#include "platform/core/geometry/aabb_tree.h"

#include <algorithm>
#include <utility>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/parallel.h"

namespace ostra {
namespace {

// Subtrees smaller than this are built on the calling thread: below it the
// task overhead outweighs the work.
constexpr index_t PARALLEL_BUILD_SIZE = 1 << 14;

// Node indices run up to 2n - 1.
constexpr std::size_t MAX_NB_BOXES = std::size_t{1} << 31;

}  // namespace

template <index_t D>
AABBTree<D>::AABBTree(const std::vector<BoundingBox<D>>& boxes) {
    // The size is checked before any index_t arithmetic on it, so 2n - 1 node indices fit.
    if (boxes.size() >= MAX_NB_BOXES) {
        throw OpenOstraPlatformException("Geometry", "[AABBTree] Too many boxes");
    }
    // An empty input leaves both vectors empty, which matches the default-constructed tree.
    if (boxes.empty()) return;
    std::vector<CenteredElement> ordered(boxes.size());
    ostra::parallel_for(
        tbb::blocked_range<index_t>{0, static_cast<index_t>(boxes.size())},
        [&](const auto& block) {
            for (index_t i = block.begin(); i < block.end(); ++i) {
                ordered[i] = {boxes[i].center(), i};
            }
        });
    elements_.resize(boxes.size());
    // A full binary tree with n leaves has n - 1 inner nodes, so 2n - 1 nodes in all.
    nodes_.resize(2 * boxes.size() - 1);
    build(root(), boxes, ordered);
}

template <index_t D>
void AABBTree<D>::build(const Range& range, const std::vector<BoundingBox<D>>& boxes,
                        std::vector<CenteredElement>& ordered) {
    // A leaf's range has one position, and that position records its element and takes that
    // element's box.
    if (range.is_leaf()) {
        const index_t element = ordered[range.begin].element;
        elements_[range.begin] = element;
        nodes_[range.node] = boxes[element];
        return;
    }
    // The split axis is chosen from the spread of the centres, not of the boxes themselves.
    BoundingBox<D> center_box;
    for (index_t position = range.begin; position < range.end; ++position) {
        center_box.add_point(ordered[position].center);
    }
    const Vector<D> extent = center_box.diagonal();
    local_index_t axis = 0;
    // Strict > keeps the lowest axis on ties, so equal extents choose axis 0 before 1.
    for (local_index_t i = 1; i < D; ++i) {
        if (extent[i] > extent[axis]) axis = i;
    }
    // Breaking ties by element index makes this a total order, so the split, and hence
    // element_order(), depends only on the boxes.
    const auto before = [axis](const CenteredElement& a, const CenteredElement& b) {
        return std::pair{a.center[axis], a.element} <
               std::pair{b.center[axis], b.element};
    };
    const auto first = ordered.begin();
    // After this call, positions before the middle hold no element ordered after the middle one.
    // For 5 positions starting at 0, the left child covers [0, 2) with 3 nodes from node + 1, and
    // the right child covers [2, 5) from node + 4.
    std::nth_element(first + range.begin, first + range.middle(), first + range.end,
                     before);
    // The two halves write disjoint positions of ordered and elements_ and disjoint node indices,
    // so they can run concurrently.
    if (range.size() >= PARALLEL_BUILD_SIZE) {
        ostra::parallel_invoke([&] { build(range.left(), boxes, ordered); },
                               [&] { build(range.right(), boxes, ordered); });
    } else {
        build(range.left(), boxes, ordered);
        build(range.right(), boxes, ordered);
    }
    // Both children are complete here, including when they were built in parallel.
    BoundingBox<D> box{nodes_[range.left().node]};
    box.add_box(nodes_[range.right().node]);
    nodes_[range.node] = box;
}

template <index_t D>
std::vector<index_t> AABBTree<D>::containing_boxes(const Point<D>& point) const {
    std::vector<index_t> elements;
    auto collect = [&elements](index_t element) { elements.push_back(element); };
    visit_elements([&point](const BoundingBox<D>& node) { return node.contains(point); },
                   collect);
    // The traversal yields tree order, so the result is sorted to give the increasing indices the
    // header promises.
    std::sort(elements.begin(), elements.end());
    return elements;
}

// Only 2D and 3D trees are instantiated, matching the extern declarations in the header.
template class AABBTree<2>;
template class AABBTree<3>;

}  // namespace ostra
