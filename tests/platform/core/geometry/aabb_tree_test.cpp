/*
 * Tests AABBTree3D by comparing its closest-element, box, point and self-intersection queries with
 * brute-force scans over the same boxes. A parameterised fixture runs each check on small random
 * boxes and on unit lattice cells that touch and repeat. Besides matching results, visits must
 * follow the tree's element_order, read through ranks_of. Further tests query a large tree from
 * several threads, check that the closest-element search skips most elements, that self
 * intersection counts boxes within an epsilon gap, and that empty and one-box trees work.
 */
#include "platform/core/geometry/aabb_tree.h"

#include <algorithm>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "platform/core/basic/parallel.h"

namespace ostra {
namespace {

// Centres are uniform in the unit cube and each half extent is drawn separately up to
// max_half_size, so boxes may stick out of the cube by that much; the fixed seed makes the set
// repeatable.
std::vector<BoundingBox3D> random_boxes(index_t count, double max_half_size,
                                        unsigned seed) {
    std::mt19937 generator{seed};
    std::uniform_real_distribution<double> coordinate{0., 1.};
    std::uniform_real_distribution<double> half_size{0., max_half_size};
    std::vector<BoundingBox3D> boxes;
    for (index_t i = 0; i < count; ++i) {
        const Point3D center{
            {coordinate(generator), coordinate(generator), coordinate(generator)}};
        const Vector3D half{
            {half_size(generator), half_size(generator), half_size(generator)}};
        boxes.emplace_back(center - half, center + half);
    }
    return boxes;
}

// Unit cells of the lattice 0..4: neighbours touch exactly, and many boxes
// are repeated.
std::vector<BoundingBox3D> lattice_boxes(index_t count, unsigned seed) {
    std::mt19937 generator{seed};
    // Minimum corners 0..4 on each axis give 125 cells spanning 0..5, so 400 boxes must repeat
    // cells.
    std::uniform_int_distribution<int> coordinate{0, 4};
    std::vector<BoundingBox3D> boxes;
    for (index_t i = 0; i < count; ++i) {
        const Point3D min{{1. * coordinate(generator), 1. * coordinate(generator),
                           1. * coordinate(generator)}};
        boxes.emplace_back(min, min + Vector3D{{1., 1., 1.}});
    }
    return boxes;
}

std::vector<Point3D> random_points(index_t count, double scale, unsigned seed) {
    std::mt19937 generator{seed};
    // Coordinates run from -0.1 to 1.1 times scale, so some points lie outside every box; scale 5
    // matches the lattice extent.
    std::uniform_real_distribution<double> coordinate{-0.1 * scale, 1.1 * scale};
    std::vector<Point3D> points(count);
    for (auto& point : points) {
        point = Point3D{
            {coordinate(generator), coordinate(generator), coordinate(generator)}};
    }
    return points;
}

// A valid element distance: the distance to the box centre, which is never
// below the distance to the box.
struct DistanceToCenter {
    // Borrowed pointer; the vector must outlive the functor.
    const std::vector<BoundingBox3D>* boxes;
    // Returns the distance and the point it was measured to, here the centre.
    std::pair<double, Point3D> operator()(const Point3D& query, index_t element) const {
        const Point3D center = (*boxes)[element].center();
        return {Vector3D{query, center}.length(), center};
    }
};

// Inverts element_order: ranks[e] is e's position in tree order, so order {2, 0, 1} gives ranks
// {1, 2, 0}.
std::vector<index_t> ranks_of(const AABBTree3D& tree) {
    std::vector<index_t> ranks(tree.nb_bboxes());
    const auto order = tree.element_order();
    for (index_t rank = 0; rank < order.size(); ++rank) ranks[order[rank]] = rank;
    return ranks;
}

// Members initialise in declaration order, and each one after lattice_ uses those above it, so
// reordering them breaks construction.
class AABBTreeAgainstBruteForce : public ::testing::TestWithParam<bool> {
protected:
    // Small random boxes, or touching and repeated lattice cells.
    const bool lattice_ = GetParam();
    std::vector<BoundingBox3D> boxes_ =
        lattice_ ? lattice_boxes(400, 5) : random_boxes(3000, 0.03, 5);
    AABBTree3D tree_{boxes_};
    std::vector<index_t> ranks_ = ranks_of(tree_);
    std::vector<Point3D> queries_ = random_points(300, lattice_ ? 5. : 1., 6);
};

TEST_P(AABBTreeAgainstBruteForce, ElementOrderIsAPermutation) {
    std::vector<index_t> order(tree_.element_order().begin(),
                               tree_.element_order().end());
    std::sort(order.begin(), order.end());
    // After sorting, position i holding i means every element appears exactly once.
    for (index_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
}

TEST_P(AABBTreeAgainstBruteForce, ClosestElementMatches) {
    const DistanceToCenter distance{&boxes_};
    auto queries = queries_;
    // Queries at box centres tie between repeated lattice boxes.
    for (index_t i = 0; i < 50; ++i) queries.push_back(boxes_[i].center());
    for (const auto& query : queries) {
        // Comparing (distance, index) pairs breaks ties toward the lowest index, so the tree must
        // pick the lowest-index element among equally near ones.
        std::pair<double, index_t> expected{std::numeric_limits<double>::max(), NO_ID};
        for (index_t i = 0; i < boxes_.size(); ++i) {
            expected = std::min(expected, {distance(query, i).first, i});
        }
        const auto closest = tree_.closest_element_box(query, distance);
        ASSERT_EQ(closest.element, expected.second);
        // Exact equality holds because the tree's distance comes from the same functor.
        EXPECT_EQ(closest.distance, expected.first);
        EXPECT_EQ(closest.nearest_point, boxes_[expected.second].center());
    }
}

TEST_P(AABBTreeAgainstBruteForce, BoxAndPointQueriesMatch) {
    // The y half extent is half the others, so query boxes are not cubes.
    const double half_size = lattice_ ? 0.7 : 0.1;
    for (const auto& center : queries_) {
        const Vector3D half{{half_size, 0.5 * half_size, half_size}};
        const BoundingBox3D query{center - half, center + half};
        std::vector<index_t> visited;
        tree_.compute_bbox_element_bbox_intersections(
            query, [&visited](index_t element) { visited.push_back(element); });
        // Strictly increasing ranks mean visits follow tree order and no element is visited twice.
        for (index_t i = 1; i < visited.size(); ++i) {
            ASSERT_LT(ranks_[visited[i - 1]], ranks_[visited[i]]) << "not in tree order";
        }
        std::sort(visited.begin(), visited.end());
        std::vector<index_t> expected;
        for (index_t i = 0; i < boxes_.size(); ++i) {
            if (boxes_[i].intersects(query)) expected.push_back(i);
        }
        ASSERT_EQ(visited, expected);
    }
    auto points = queries_;
    // Box corners lie on the boundary of every box sharing them.
    for (index_t i = 0; i < 50; ++i) points.push_back(boxes_[i].max());
    for (const auto& point : points) {
        std::vector<index_t> expected;
        for (index_t i = 0; i < boxes_.size(); ++i) {
            if (boxes_[i].contains(point)) expected.push_back(i);
        }
        // containing_boxes must list indices in ascending order, including boxes that hold the
        // point only on their boundary.
        ASSERT_EQ(tree_.containing_boxes(point), expected);
    }
}

TEST_P(AABBTreeAgainstBruteForce, SelfIntersectionVisitsEachPairOnce) {
    std::vector<std::pair<index_t, index_t>> visited;
    tree_.compute_self_element_bbox_intersections(
        [&](index_t first, index_t second) { visited.emplace_back(first, second); });
    for (const auto& [first, second] : visited) {
        // Strict order in ranks also rules out pairing an element with itself.
        ASSERT_LT(ranks_[first], ranks_[second]);
    }
    std::vector<std::pair<index_t, index_t>> unordered;
    for (const auto& [first, second] : visited) {
        // Normalising to (smaller, larger) and sorting lets the list be compared with the i < j
        // scan.
        unordered.emplace_back(std::min(first, second), std::max(first, second));
    }
    std::sort(unordered.begin(), unordered.end());
    std::vector<std::pair<index_t, index_t>> expected;
    for (index_t i = 0; i < boxes_.size(); ++i) {
        for (index_t j = i + 1; j < boxes_.size(); ++j) {
            // Expected pairs use epsilon_intersects, so boxes that almost touch count as well.
            if (boxes_[i].epsilon_intersects(boxes_[j])) expected.emplace_back(i, j);
        }
    }
    EXPECT_EQ(unordered, expected);
}

INSTANTIATE_TEST_SUITE_P(BoxSets, AABBTreeAgainstBruteForce, ::testing::Bool(),
                         [](const auto& test_param) {
                             // Names the instances Random and Lattice.
                             return test_param.param ? "Lattice" : "Random";
                         });

TEST(AABBTree, LargeTreeAnsweredFromSeveralThreads) {
    // Large enough for the build to split across threads.
    const auto boxes = random_boxes(50000, 0.01, 23);
    const AABBTree3D tree{boxes};
    const auto queries = random_points(200, 1., 24);
    std::vector<index_t> found(queries.size());
    // Each range writes only its own slots of found while all threads read the same const tree, so
    // no locking is needed.
    ostra::parallel_for(tbb::blocked_range<std::size_t>{0, queries.size()},
                        [&](const tbb::blocked_range<std::size_t>& range) {
                            for (auto q = range.begin(); q != range.end(); ++q) {
                                found[q] = tree.closest_element_box(
                                                   queries[q], DistanceToCenter{&boxes})
                                               .element;
                            }
                        });
    for (index_t q = 0; q < queries.size(); ++q) {
        std::pair<double, index_t> expected{std::numeric_limits<double>::max(), NO_ID};
        for (index_t i = 0; i < boxes.size(); ++i) {
            expected =
                std::min(expected, {DistanceToCenter{&boxes}(queries[q], i).first, i});
        }
        ASSERT_EQ(found[q], expected.second);
    }
}

TEST(AABBTree, ClosestElementPrunesFarSubtrees) {
    const auto boxes = random_boxes(3000, 0.01, 9);
    const AABBTree3D tree{boxes};
    index_t nb_calls = 0;
    const DistanceToCenter distance{&boxes};
    const auto counting = [&](const Point3D& query, index_t element) {
        ++nb_calls;
        return distance(query, element);
    };
    for (const auto& query : random_points(100, 1., 10))
        tree.closest_element_box(query, counting);
    // A brute-force scan would make 100 × 3000 = 300000 calls; the bound of 10000 allows 100 calls
    // per query on average.
    EXPECT_LT(nb_calls, 100 * 100);
}

TEST(AABBTree, SelfIntersectionSeesBoxesCloserThanEpsilon) {
    const Point3D origin;
    const Point3D unit{{1., 1., 1.}};
    // The second box starts 0.5 epsilon past the first's end and the third starts 2 epsilon past
    // the second's end, so only pair (0, 1) is within epsilon.
    const Vector3D gap{{1. + 0.5 * GLOBAL_EPSILON_LENGTH, 0., 0.}};
    const Vector3D far{{1. + 2 * GLOBAL_EPSILON_LENGTH, 0., 0.}};
    const AABBTree3D tree{{BoundingBox3D{origin, unit},
                           BoundingBox3D{origin + gap, unit + gap},
                           BoundingBox3D{origin + gap + far, unit + gap + far}}};
    std::vector<std::pair<index_t, index_t>> visited;
    tree.compute_self_element_bbox_intersections([&](index_t first, index_t second) {
        visited.emplace_back(std::min(first, second), std::max(first, second));
    });
    EXPECT_EQ(visited, (std::vector<std::pair<index_t, index_t>>{{0, 1}}));
}

TEST(AABBTree, EmptyAndSingleElementTrees) {
    const AABBTree3D empty{std::vector<BoundingBox3D>{}};
    const Point3D query{{0.5, 0.5, 0.5}};
    const auto no_distance = [](const Point3D&, index_t) -> std::pair<double, Point3D> {
        ADD_FAILURE() << "no element to measure";
        return {0., Point3D{}};
    };
    // An empty tree answers NO_ID without calling the distance functor.
    EXPECT_EQ(empty.closest_element_box(query, no_distance).element, NO_ID);
    EXPECT_TRUE(empty.containing_boxes(query).empty());
    EXPECT_TRUE(empty.bounding_box().empty());
    // A generic variadic lambda fits both callback shapes, one index or a pair.
    const auto no_visit = [](auto...) { ADD_FAILURE() << "no element to visit"; };
    empty.compute_self_element_bbox_intersections(no_visit);
    empty.compute_bbox_element_bbox_intersections(BoundingBox3D{Point3D{}, query},
                                                  no_visit);

    const std::vector<BoundingBox3D> boxes{
        BoundingBox3D{Point3D{}, Point3D{{1., 1., 1.}}}};
    const AABBTree3D single{boxes};
    // The only box is the closest element for this query.
    EXPECT_EQ(single.closest_element_box(query, DistanceToCenter{&boxes}).element, 0u);
    EXPECT_EQ(single.containing_boxes(query), std::vector<index_t>{0});
    // A single element has no pair to report.
    single.compute_self_element_bbox_intersections(no_visit);
}

}  // namespace
}  // namespace ostra
