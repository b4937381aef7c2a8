#include "platform/core/geometry/aabb_tree.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include "platform/core/basic/open_ostra_exception.h"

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
    if (boxes.size() >= MAX_NB_BOXES) {
        throw OpenOstraPlatformException("Geometry", "[AABBTree] Too many boxes");
    }
    if (boxes.empty()) return;
    elements_.resize(boxes.size());
    std::iota(elements_.begin(), elements_.end(), index_t{0});
    std::vector<Point<D>> centers(boxes.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>{0, boxes.size()},
                      [&](const auto& block) {
                          for (std::size_t i = block.begin(); i < block.end(); ++i)
                              centers[i] = boxes[i].center();
                      });
    nodes_.resize(2 * boxes.size() - 1);
    build(root(), boxes, centers);
}

template <index_t D>
void AABBTree<D>::build(const Range& range, const std::vector<BoundingBox<D>>& boxes,
                        const std::vector<Point<D>>& centers) {
    if (range.is_leaf()) {
        nodes_[range.node] = boxes[elements_[range.begin]];
        return;
    }
    BoundingBox<D> center_box;
    for (index_t position = range.begin; position < range.end; ++position) {
        center_box.add_point(centers[elements_[position]]);
    }
    const Vector<D> extent = center_box.diagonal();
    local_index_t axis = 0;
    for (local_index_t i = 1; i < D; ++i) {
        if (extent[i] > extent[axis]) axis = i;
    }
    const auto before = [&centers, axis](index_t a, index_t b) {
        return std::pair{centers[a][axis], a} < std::pair{centers[b][axis], b};
    };
    const auto first = elements_.begin();
    std::nth_element(first + range.begin, first + range.middle(), first + range.end,
                     before);
    if (range.size() >= PARALLEL_BUILD_SIZE) {
        tbb::parallel_invoke([&] { build(range.left(), boxes, centers); },
                             [&] { build(range.right(), boxes, centers); });
    } else {
        build(range.left(), boxes, centers);
        build(range.right(), boxes, centers);
    }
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
    std::sort(elements.begin(), elements.end());
    return elements;
}

template class AABBTree<2>;
template class AABBTree<3>;

}  // namespace ostra
