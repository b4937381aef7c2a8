// Projection of harmonic vectors onto frames, as the smoother does once per
// solid vertex: reference harmonics turned by uniformly random rotations and
// scaled, 100k and 1M of them, on one thread and with tbb::parallel_for.
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "frame_field/frame_harmonics.h"

namespace {

using ostra::Frame;
using ostra::index_t;
using ostra::Vector;

// Builds the harmonics once per count and keeps them in a function-local static map, so both
// benchmarks of one count project the same vectors and the generation stays outside timing; the
// fixed seed repeats them across runs. cache[count] inserts an empty vector on first use, which
// the empty check reads as not yet built.
const std::vector<Vector<9>>& rotated_harmonics(index_t count) {
    static std::map<index_t, std::vector<Vector<9>>> cache;
    auto& harmonics = cache[count];
    if (!harmonics.empty()) return harmonics;
    std::mt19937 random{42};
    std::uniform_real_distribution<double> turn{-std::numbers::pi, std::numbers::pi};
    std::uniform_real_distribution<double> sine{-1., 1.};
    std::uniform_real_distribution<double> scale{0.5, 2.};
    const auto& reference = ostra::frame_harmonic_tables().reference_harmonic;
    harmonics.reserve(count);
    for (index_t i = 0; i < count; ++i) {
        // The middle angle is the arcsine of a uniform value, so its sine, not the angle itself,
        // is uniform in [-1, 1].
        const ostra::RotationAngles angles{turn(random), std::asin(sine(random)),
                                           turn(random)};
        // Scaling by 0.5 to 2 gives harmonics off the reference norm.
        harmonics.push_back(ostra::harmonic_rotation(angles) * reference * scale(random));
    }
    return harmonics;
}

void BM_ProjectHarmonicSingleThread(benchmark::State& state) {
    const auto& harmonics = rotated_harmonics(static_cast<index_t>(state.range(0)));
    // Allocated once, so each iteration times projections only.
    std::vector<Frame<3>> frames(harmonics.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < harmonics.size(); ++i) {
            frames[i] = ostra::project_harmonic(harmonics[i]);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    // Items per second then reads as projections per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(harmonics.size()));
}

void BM_ProjectHarmonicParallelFor(benchmark::State& state) {
    const auto& harmonics = rotated_harmonics(static_cast<index_t>(state.range(0)));
    std::vector<Frame<3>> frames(harmonics.size());
    for (auto _ : state) {
        // Each index writes only its own frame and only reads the shared harmonics, so the chunks
        // need no locking.
        tbb::parallel_for(tbb::blocked_range<std::size_t>{0, harmonics.size()},
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  frames[i] = ostra::project_harmonic(harmonics[i]);
                              }
                          });
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(harmonics.size()));
}

BENCHMARK(BM_ProjectHarmonicSingleThread)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
// Wall time, since the main thread's CPU time would leave out the worker threads.
BENCHMARK(BM_ProjectHarmonicParallelFor)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
