// Spatial search structures on a million random elements: kd-tree build and
// nearest-point queries, AABB tree build over small triangles and
// closest-triangle queries. Every benchmark reports items per second and the
// process's peak resident memory so far.

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"

#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/nn_search.h"

namespace ostra {
namespace {

// Size of the kd-tree and AABB tree inputs; each query benchmark runs NB_QUERIES queries per
// iteration, and report multiplies iterations by the matching count.
constexpr index_t NB_ELEMENTS = 1000000;
constexpr index_t NB_QUERIES = 10000;

using Triangle = std::array<Point3D, 3>;

// Coordinates are uniform in [0, 1); a fixed seed gives the same points on every run.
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

// Triangles about as large as their spacing in the unit cube.
std::vector<Triangle> random_triangles(index_t count, unsigned seed) {
    std::mt19937 generator{seed};
    // Each of the other two corners is shifted from the first by up to 0.01 along each axis.
    std::uniform_real_distribution<double> offset{-0.01, 0.01};
    std::vector<Triangle> triangles;
    triangles.reserve(count);
    // Corners come from seed + 1, a different stream from the offsets, which use seed.
    for (const auto& corner : random_points(count, seed + 1)) {
        const auto shifted = [&] {
            return corner +
                   Vector3D{{offset(generator), offset(generator), offset(generator)}};
        };
        triangles.push_back({corner, shifted(), shifted()});
    }
    return triangles;
}

// Each box starts default-constructed and grows by add_point over the triangle's three corners.
std::vector<BoundingBox3D> triangle_boxes(const std::vector<Triangle>& triangles) {
    std::vector<BoundingBox3D> boxes(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (const auto& corner : triangles[i]) boxes[i].add_point(corner);
    }
    return boxes;
}

// Closest point of a triangle by Voronoi regions of its vertices and edges.
Point3D closest_triangle_point(const Point3D& p, const Triangle& triangle) {
    // The vertex regions of a, b and c and the edge regions of ab, ac and bc are tested before the
    // interior, each test returning as soon as it matches.
    const auto& [a, b, c] = triangle;
    const Vector3D ab{a, b};
    const Vector3D ac{a, c};
    const Vector3D ap{a, p};
    const double d1 = ab.dot(ap);
    const double d2 = ac.dot(ap);
    // p lies behind a along both edges, so a is the closest point.
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3D bp{b, p};
    const double d3 = ab.dot(bp);
    const double d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    // vc <= 0 with d1 >= 0 and d3 <= 0 puts p over edge ab, at parameter d1 / (d1 - d3); for d1 =
    // 1 and d3 = -1 that is 0.5, the edge's midpoint.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3D cp{c, p};
    const double d5 = ab.dot(cp);
    const double d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    // The same test for edge ac, at parameter d2 / (d2 - d6).
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    // Edge bc region; the parameter from b toward c is (d4 - d3) / ((d4 - d3) + (d5 - d6)).
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        return b + Vector3D{b, c} * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // p projects inside the face; va, vb and vc are proportional to its barycentric weights, so
    // dividing by their sum gives the weights of b and c.
    const double denominator = va + vb + vc;
    return a + ab * (vb / denominator) + ac * (vc / denominator);
}

// Items are iterations times items per iteration, so three iterations of a build count three
// million items.
void report(benchmark::State& state, index_t items_per_iteration) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            items_per_iteration);
    state.counters["peak_rss_MB"] = ostra::bench::peak_memory_mb();
}

// The function-local static generates the million points on first use only and shares them with
// every later benchmark.
const std::vector<Point3D>& search_points() {
    static const auto points = random_points(NB_ELEMENTS, 1);
    return points;
}

const std::vector<Triangle>& tree_triangles() {
    static const auto triangles = random_triangles(NB_ELEMENTS, 2);
    return triangles;
}

void nn_search_build(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // auto from the const reference makes a copy while timing is paused, so moving it into the
        // search leaves the shared points intact.
        auto points = search_points();
        state.ResumeTiming();
        NNSearch3D search{std::move(points)};
        benchmark::DoNotOptimize(search);
    }
    report(state, NB_ELEMENTS);
}
// UseRealTime reports wall-clock time for the build instead of CPU time.
BENCHMARK(nn_search_build)->Unit(benchmark::kMillisecond)->UseRealTime();

void nn_search_closest_neighbor(benchmark::State& state) {
    // Built once before the loop, so only the queries are timed.
    const NNSearch3D search{search_points()};
    const auto queries = random_points(NB_QUERIES, 3);
    for (auto _ : state) {
        for (const auto& query : queries)
            benchmark::DoNotOptimize(search.closest_neighbor(query));
    }
    report(state, NB_QUERIES);
}
BENCHMARK(nn_search_closest_neighbor)->Unit(benchmark::kMillisecond);

void aabb_tree_build(benchmark::State& state) {
    const auto boxes = triangle_boxes(tree_triangles());
    for (auto _ : state) {
        // Each iteration builds from the same boxes; the tree's destruction at the end of the loop
        // body is timed as well.
        AABBTree3D tree{boxes};
        benchmark::DoNotOptimize(tree);
    }
    report(state, NB_ELEMENTS);
}
BENCHMARK(aabb_tree_build)->Unit(benchmark::kMillisecond)->UseRealTime();

void aabb_tree_closest_triangle(benchmark::State& state) {
    const auto& triangles = tree_triangles();
    const AABBTree3D tree{triangle_boxes(triangles)};
    const auto queries = random_points(NB_QUERIES, 4);
    // Given a query and a triangle index, returns the distance to that triangle's closest point
    // together with the point, for closest_element_box.
    const auto distance = [&triangles](const Point3D& query, index_t triangle) {
        const Point3D nearest = closest_triangle_point(query, triangles[triangle]);
        return std::pair{Vector3D{query, nearest}.length(), nearest};
    };
    for (auto _ : state) {
        for (const auto& query : queries) {
            benchmark::DoNotOptimize(tree.closest_element_box(query, distance));
        }
    }
    report(state, NB_QUERIES);
}
BENCHMARK(aabb_tree_closest_triangle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostra

BENCHMARK_MAIN();
