/*
 * Tests NNSearch3D by checking each query against brute-force answers, on random points and on
 * lattice points full of duplicates and equal distances. The queries cover the k closest points,
 * neighbours within a ball, neighbours within a frame's ellipsoid, and colocation mappings by
 * distance or by frame. Results must come ordered by distance, then by index, and colocation
 * groups must be numbered in the order of their first members. Other tests cover concurrent
 * queries, an empty point set, lookup by original index, and invalid tolerances.
 */
#include "platform/core/geometry/nn_search.h"

#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/geometry/coordinate_system.h"

namespace ostra {
namespace {

// Points are uniform in the unit cube, and the fixed seed gives every run the same points.
std::vector<Point3D> random_points(index_t count, unsigned seed) {
    std::mt19937 generator{seed};
    std::uniform_real_distribution<double> coordinate{0., 1.};
    std::vector<Point3D> points(count);
    for (auto& point : points) {
        point = Point3D{
            {coordinate(generator), coordinate(generator), coordinate(generator)}};
    }
    return points;
}

// Points on the integer lattice 0..5: many coincide, and many queries on
// the lattice have several neighbours at exactly the same distance.
std::vector<Point3D> lattice_points(index_t count, unsigned seed) {
    // With only 6 values per coordinate there are 216 distinct positions, so 2000 points must
    // repeat positions many times.
    std::mt19937 generator{seed};
    std::uniform_int_distribution<int> coordinate{0, 5};
    std::vector<Point3D> points(count);
    for (auto& point : points) {
        point = Point3D{{1. * coordinate(generator), 1. * coordinate(generator),
                         1. * coordinate(generator)}};
    }
    return points;
}

double distance2(const Point3D& a, const Point3D& b) {
    return Vector3D{a, b}.length2();
}

// Every index, ordered by (squared distance to the query, index).
std::vector<index_t> brute_force_order(const std::vector<Point3D>& points,
                                       const Point3D& query) {
    // The pairs sort by squared distance first and index second, which sets the tie order the
    // search must match on the lattice.
    std::vector<std::pair<double, index_t>> keyed;
    for (index_t i = 0; i < points.size(); ++i)
        keyed.emplace_back(distance2(query, points[i]), i);
    std::sort(keyed.begin(), keyed.end());
    std::vector<index_t> order;
    for (const auto& entry : keyed) order.push_back(entry.second);
    return order;
}

// Inside returns a point's squared measure when the point is in the region and nullopt otherwise.
// The kept indices are ordered by that measure, then by index.
template <typename Inside>
std::vector<index_t> brute_force_within(const std::vector<Point3D>& points,
                                        Inside inside) {
    std::vector<std::pair<double, index_t>> keyed;
    for (index_t i = 0; i < points.size(); ++i) {
        if (const auto value = inside(points[i])) keyed.emplace_back(*value, i);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<index_t> result;
    for (const auto& entry : keyed) result.push_back(entry.second);
    return result;
}

// The colocation rule stated by NNSearch, pair by pair.
template <typename Close>
std::vector<index_t> brute_force_colocation(const std::vector<Point3D>& points,
                                            Close close) {
    // Point i takes the group of the lowest-index earlier point close to it, even when other close
    // earlier points belong to other groups. Otherwise it starts a new group, numbered by the
    // count of groups so far.
    std::vector<index_t> mapping(points.size());
    index_t nb_groups = 0;
    for (index_t i = 0; i < points.size(); ++i) {
        mapping[i] = NO_ID;
        for (index_t j = 0; j < i && mapping[i] == NO_ID; ++j) {
            if (close(points[i], points[j])) mapping[i] = mapping[j];
        }
        if (mapping[i] == NO_ID) mapping[i] = nb_groups++;
    }
    return mapping;
}

// The axes are small, skewed and of unequal length, so the frame's ellipsoid differs clearly from
// a ball.
const Frame3D skewed_frame{
    {Vector3D{{0.08, 0.02, 0.}}, Vector3D{{0., 0.05, 0.03}}, Vector3D{{0.01, 0., 0.12}}}};

// A true parameter selects lattice points and a false one selects random points. The tests also
// use the parameter to choose the radius, the frame scale and epsilon.
class NNSearchAgainstBruteForce : public ::testing::TestWithParam<bool> {
protected:
    // Random points, or lattice points full of duplicates and ties.
    std::vector<Point3D> points_ =
        GetParam() ? lattice_points(2000, 7) : random_points(3000, 11);
    NNSearch3D search_{points_};
    std::vector<Point3D> queries_ =
        GetParam() ? lattice_points(300, 8) : random_points(300, 12);
};

TEST_P(NNSearchAgainstBruteForce, ClosestNeighborsMatch) {
    for (const auto& query : queries_) {
        const auto order = brute_force_order(points_, query);
        ASSERT_EQ(search_.closest_neighbor(query), order.front());
        // At k = 50 on the lattice, many neighbours are at equal distance, so the search must
        // break ties by index just as brute_force_order does.
        for (const index_t k : {1u, 7u, 50u}) {
            const std::vector<index_t> expected(order.begin(), order.begin() + k);
            ASSERT_EQ(search_.closest_neighbors(query, k), expected);
        }
    }
    // Asking for more neighbours than there are points must return all of them in full order, and
    // k = 0 must return none.
    EXPECT_EQ(search_.closest_neighbors(queries_.front(), 100000),
              brute_force_order(points_, queries_.front()));
    EXPECT_TRUE(search_.closest_neighbors(queries_.front(), 0).empty());
}

TEST_P(NNSearchAgainstBruteForce, RadiusAndFrameNeighborsMatch) {
    // On the lattice, radius 1 places the axis neighbours of a query exactly on the sphere, which
    // tests that the bound is inclusive.
    const double radius = GetParam() ? 1. : 0.1;
    const Frame3D frame = GetParam() ? skewed_frame.rescale(15.) : skewed_frame;
    for (const auto& query : queries_) {
        const auto in_ball = [&](const Point3D& point) -> std::optional<double> {
            const double value = distance2(query, point);
            if (value <= radius * radius) return value;
            return std::nullopt;
        };
        ASSERT_EQ(search_.radius_neighbors(query, radius),
                  brute_force_within(points_, in_ball));

        const CoordinateSystem3D system{query, frame};
        const auto in_ellipsoid = [&](const Point3D& point) -> std::optional<double> {
            // A point lies in the frame's ellipsoid when its coordinates, in the system centred at
            // the query with the frame's axes, have squared length at most 1.
            const double value = Vector3D{system.coordinates(point)}.length2();
            if (value <= 1.) return value;
            return std::nullopt;
        };
        ASSERT_EQ(search_.frame_neighbors(query, frame),
                  brute_force_within(points_, in_ellipsoid));
    }
}

TEST_P(NNSearchAgainstBruteForce, ColocationMatchesTheRule) {
    // With epsilon 0, lattice points group only when they coincide exactly.
    const double epsilon = GetParam() ? 0. : 0.03;
    const auto by_distance = search_.colocated_index_mapping(epsilon);
    EXPECT_EQ(by_distance.colocated_mapping,
              brute_force_colocation(points_, [&](const Point3D& a, const Point3D& b) {
                  return distance2(a, b) <= epsilon * epsilon;
              }));

    const Frame3D frame =
        GetParam() ? skewed_frame.rescale(15.) : skewed_frame.rescale(0.5);
    const auto by_frame = search_.colocated_index_mapping(frame);
    EXPECT_EQ(
        by_frame.colocated_mapping,
        brute_force_colocation(points_, [&](const Point3D& a, const Point3D& b) {
            // The frame is centred at a, the later point being placed, and b, the earlier point,
            // is measured in it.
            return Vector3D{CoordinateSystem3D{a, frame}.coordinates(b)}.length2() <= 1.;
        }));

    for (const auto* info : {&by_distance, &by_frame}) {
        // Neither mapping is trivial on these data sets.
        EXPECT_LT(info->unique_points.size(), points_.size());
        EXPECT_GT(info->unique_points.size(), 1u);
        // Each group number must be a valid index into unique_points.
        for (index_t i = 0; i < points_.size(); ++i) {
            ASSERT_LT(info->colocated_mapping[i], info->unique_points.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PointSets, NNSearchAgainstBruteForce, ::testing::Bool(),
                         [](const auto& test_param) {
                             return test_param.param ? "Lattice" : "Random";
                         });

// Each task writes only its own entries of found, so the only object the tasks share is the const
// search.
TEST(NNSearch, LargeSearchAnsweredFromSeveralThreads) {
    // Large enough for the build to split across threads.
    const auto points = random_points(50000, 21);
    const NNSearch3D search{points};
    const auto queries = random_points(100, 22);
    std::vector<index_t> found(queries.size());
    ostra::parallel_for(tbb::blocked_range<std::size_t>{0, queries.size()},
                        [&](const tbb::blocked_range<std::size_t>& range) {
                            for (auto q = range.begin(); q != range.end(); ++q) {
                                found[q] = search.closest_neighbor(queries[q]);
                            }
                        });
    for (index_t q = 0; q < queries.size(); ++q) {
        // The strict < keeps the lowest index among equal distances, which matches the search's
        // tie rule.
        index_t expected = 0;
        for (index_t i = 1; i < points.size(); ++i) {
            if (distance2(queries[q], points[i]) <
                distance2(queries[q], points[expected])) {
                expected = i;
            }
        }
        ASSERT_EQ(found[q], expected);
    }
}

TEST(NNSearch, ColocationNumbersGroupsByFirstMember) {
    const double epsilon = 1e-3;
    const std::vector<Point3D> points{
        Point3D{{5., 5., 5.}},    Point3D{{0., 0., 0.}},     Point3D{{5., 5., 5.0005}},
        Point3D{{1., 0., 0.}},    Point3D{{0.0008, 0., 0.}}, Point3D{{0.0016, 0., 0.}},
        Point3D{{1., 0., 0.002}}, Point3D{{0., 0., 0.}}};
    // Points 0 and 2 are 0.0005 apart, and points 4 (0.0008 away) and 7 (coincident) join point 1.
    // Point 6 is 0.002 from point 3, beyond 1e-3, so it opens group 3, and unique_points holds the
    // first member of each group.
    const auto info = NNSearch3D{points}.colocated_index_mapping(epsilon);
    // Point 5 is too far from point 1 but close to point 4, so it joins the
    // group through point 4.
    EXPECT_EQ(info.colocated_mapping, (std::vector<index_t>{0, 1, 0, 2, 1, 1, 3, 1}));
    EXPECT_EQ(info.unique_points,
              (std::vector<Point3D>{points[0], points[1], points[3], points[6]}));
}

TEST(NNSearch, FrameColocationFollowsTheFrameAxes) {
    // Tolerance 0.01 along x, 1 along y and z.
    const Frame3D frame{
        {Vector3D{{0.01, 0., 0.}}, Vector3D{{0., 1., 0.}}, Vector3D{{0., 0., 1.}}}};
    // In frame units, point 1 is 0.9 from point 0, which is inside. Point 2 is 0.02 / 0.01 = 2
    // away, which is outside, so it opens a second group.
    const std::vector<Point3D> points{Point3D{{0., 0., 0.}}, Point3D{{0., 0.9, 0.}},
                                      Point3D{{0.02, 0., 0.}}};
    const NNSearch3D search{points};
    EXPECT_EQ(search.colocated_index_mapping(frame).colocated_mapping,
              (std::vector<index_t>{0, 0, 1}));
    EXPECT_EQ(search.frame_neighbors(points[0], frame), (std::vector<index_t>{0, 1}));
}

TEST(NNSearch, EmptySearchFindsNothing) {
    const NNSearch3D search{{}};
    const Point3D query{{1., 2., 3.}};
    EXPECT_EQ(search.nb_points(), 0u);
    EXPECT_EQ(search.closest_neighbor(query), NO_ID);
    EXPECT_TRUE(search.closest_neighbors(query, 3).empty());
    EXPECT_TRUE(search.radius_neighbors(query, 10.).empty());
    EXPECT_TRUE(search.frame_neighbors(query, Frame3D{}).empty());
    const auto info = search.colocated_index_mapping(1.);
    EXPECT_TRUE(info.colocated_mapping.empty());
    EXPECT_TRUE(info.unique_points.empty());
}

TEST(NNSearch, KeepsPointsInGivenOrder) {
    const auto points = random_points(100, 3);
    const NNSearch3D search{points};
    for (index_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(search.point(i), points[i]);
        // Each point is at distance zero from itself, so a lookup at that point must return its
        // own index.
        EXPECT_EQ(search.closest_neighbor(points[i]), i);
    }
}

TEST(NNSearch, InvalidTolerancesThrow) {
    const NNSearch3D search{random_points(10, 4)};
    const Point3D query;
    // A negative radius, a negative epsilon and a frame with dependent axes must each throw.
    EXPECT_THROW(search.radius_neighbors(query, -1.), OpenOstraException);
    EXPECT_THROW(search.colocated_index_mapping(-1.), OpenOstraException);
    const Frame3D flat{
        {Vector3D{{1., 0., 0.}}, Vector3D{{2., 0., 0.}}, Vector3D{{0., 0., 1.}}}};
    EXPECT_THROW(search.frame_neighbors(query, flat), OpenOstraException);
    EXPECT_THROW(search.colocated_index_mapping(flat), OpenOstraException);
}

}  // namespace
}  // namespace ostra
