/*
 * Tests the generic Sampler through ScriptedSampler, whose overrides replace geometry with fixed
 * data. The sampler seeds its grid through add_initial_points, then asks the single initial front
 * element for candidates. It keeps those far enough, in the metric, from existing points and
 * passes the neighbours of each kept point to compute_new_elements. The tests pin the exclusion
 * radius, the grouping and order of the result by element id, the neighbour rule for new front
 * elements, the empty-domain case, and measurement in target lengths under an anisotropic metric.
 */
#include "platform/remeshing/sampler.h"

#include <gtest/gtest.h>

#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

// A sampler whose seeds and candidates are given: the first front element
// proposes `candidates` in order, later ones propose nothing. Records the
// neighbour lists it is asked to make front elements with.
class ScriptedSampler : public Sampler<Triangle> {
public:
    ScriptedSampler(const Metric<3>& metric, BoundingBox<3> box,
                    std::vector<Point<3>> seeds, std::vector<PotentialPoint> candidates)
        : Sampler<Triangle>(metric),
          box_(box),
          seeds_(std::move(seeds)),
          candidates_(std::move(candidates)) {}

    void add_initial_points() override {
        for (const auto& seed : seeds_) add_point_to_cells(seed);
    }
    std::vector<Triangle> initial_queue_elements() override {
        // One placeholder element is enough to start the front; its points are never read.
        return {Triangle{Point<3>{}, Point<3>{}, Point<3>{}}};
    }
    std::vector<PotentialPoint> compute_potential_points(
        const Triangle& /*triangle*/) override {
        // std::exchange hands the candidates out once and leaves the list empty, so later front
        // elements propose nothing.
        return std::exchange(candidates_, {});
    }
    std::vector<Triangle> compute_new_elements(absl::Span<const Point<3>> neighbours,
                                               const Point<3>& /*point*/) override {
        neighbour_lists.emplace_back(neighbours.begin(), neighbours.end());
        // Returning no element keeps the front from growing; only the recorded neighbour lists
        // matter.
        return {};
    }
    BoundingBox<3> compute_bbox() override { return box_; }

    std::vector<std::vector<Point<3>>> neighbour_lists;

private:
    BoundingBox<3> box_;
    std::vector<Point<3>> seeds_;
    std::vector<PotentialPoint> candidates_;
};

// The box spans 0 to 4 on each axis, so a candidate beyond x = 4 lies outside the grid.
const BoundingBox<3> unit_box{Point<3>{{0., 0., 0.}}, Point<3>{{4., 4., 4.}}};

Point<3> at(double x, double y = 1., double z = 1.) {
    return Point<3>{{x, y, z}};
}

std::vector<Point<3>> kept_points(const Sampler<Triangle>::Result& result) {
    std::vector<Point<3>> points;
    for (const auto& [element, kept] : result)
        points.insert(points.end(), kept.begin(), kept.end());
    return points;
}

TEST(Sampler, KeepsCandidatesAtTheExclusionRadiusAndRejectsCloserOnes) {
    const ConstantMetric<3> metric{1.};
    struct Case {
        double offset;
        bool kept;
    };
    for (const auto& [offset, kept] :
         {Case{0.76, true}, Case{0.7599, false}, Case{0., false}}) {
        ScriptedSampler sampler{metric, unit_box, {at(1.)}, {{7, at(1. + offset)}}};
        const auto result = sampler.sample();
        EXPECT_EQ(result.contains(7), kept) << offset;
    }
}

TEST(Sampler, KeptPointsExcludeLaterCandidatesAndGroupByElementInFirstMetOrder) {
    const ConstantMetric<3> metric{1.};
    // With no seeds, at(1.) is kept and at(1.5) is rejected 0.5 away. at(2.) and at(3.) are each 1
    // from the nearest kept point, and at(4.5) is past the box.
    ScriptedSampler sampler{
        metric,
        unit_box,
        {},
        {{5, at(1.)}, {3, at(1.5)}, {3, at(2.)}, {5, at(3.)}, {9, at(4.5)}}};
    const auto result = sampler.sample();
    // at(1.5) is too close to at(1.); at(4.5) lies outside the grid.
    ASSERT_EQ(result.size(), 2u);
    // Entries come in the order in which elements first produced a kept point, so 5 comes before
    // 3; they are not sorted by id.
    auto entry = result.begin();
    EXPECT_EQ(entry->first, 5u);
    EXPECT_EQ(entry->second, (std::vector<Point<3>>{at(1.), at(3.)}));
    ++entry;
    EXPECT_EQ(entry->first, 3u);
    EXPECT_EQ(entry->second, (std::vector<Point<3>>{at(2.)}));
}

TEST(Sampler, NewFrontElementsNeedTwoNeighboursGivenNearestFirst) {
    const ConstantMetric<3> metric{1.};
    {
        // Only the seed at(1.) is near at(2.), a single neighbour, so no front element is made.
        ScriptedSampler sampler{metric, unit_box, {at(1.)}, {{0, at(2.)}}};
        sampler.sample();
        EXPECT_TRUE(sampler.neighbour_lists.empty());
    }
    {
        // at(3.1) is 1.1 away, at(1.) is 1 away, at(0.7) 1.3 (not a neighbour).
        ScriptedSampler sampler{
            metric, unit_box, {at(3.1), at(0.7, 1.), at(1.)}, {{0, at(2.)}}};
        sampler.sample();
        ASSERT_EQ(sampler.neighbour_lists.size(), 1u);
        // Nearest first: at(1.) at distance 1 comes before at(3.1) at 1.1, and at(0.7, 1.) at 1.3
        // is left out, so the neighbourhood radius lies between 1.1 and 1.3.
        EXPECT_EQ(sampler.neighbour_lists[0], (std::vector<Point<3>>{at(1.), at(3.1)}));
    }
}

TEST(Sampler, EmptyDomainGivesNothing) {
    const ConstantMetric<3> metric{1.};
    // A default-constructed box gives no domain, so even the seed and the candidate produce
    // nothing.
    ScriptedSampler sampler{metric, BoundingBox<3>{}, {at(1.)}, {{0, at(2.)}}};
    EXPECT_TRUE(sampler.sample().empty());
}

TEST(Sampler, AnisotropicMetricMeasuresInTargetLengths) {
    // Targets 2 along x, 1 along y and z: 1.6 along x is 0.8 target lengths.
    const ConstantMetric<3> metric{Frame<3>{
        {Vector<3>{{2., 0., 0.}}, Vector<3>{{0., 1., 0.}}, Vector<3>{{0., 0., 1.}}}}};
    // at(2.1) is 1.6 along x from the seed, which is 0.8 target lengths, so it is kept. at(0.5,
    // 1.7) is 0.7 along y, which is 0.7 lengths, below 0.76, so it is rejected.
    ScriptedSampler sampler{
        metric, unit_box, {at(0.5)}, {{0, at(2.1)}, {1, at(0.5, 1.7)}}};
    const auto kept = kept_points(sampler.sample());
    EXPECT_EQ(kept, (std::vector<Point<3>>{at(2.1)}));
}

}  // namespace
}  // namespace ostra
