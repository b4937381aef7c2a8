/*
 * Runs sample, decimate, relax and clean in that order on one IsotropicRemesher. Each phase is
 * timed with a fresh Timer, and the peak memory is read right after it. The rates come from the
 * counts that the phases return.
 */
#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "platform/core/basic/timer.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"
#include "platform/remeshing/isotropic_remesher.h"

namespace {

using namespace ostra;

// The isotropic remesh of a one-block box of n^3 unit cells (6 n^3
// tetrahedra) at the cell size, phase by phase: seconds and the process's
// peak memory after each phase, and the phases' rates. With the plain
// settings, or (second argument 1) the tool's.
void BM_TetRemeshPhases(benchmark::State& state) {
    const auto n = static_cast<index_t>(state.range(0));
    // 0 selects default-constructed options; any other value selects best().
    const auto options = state.range(1) == 0 ? IsotropicRemesherOptions{}
                                             : IsotropicRemesherOptions::best();
    for (auto _ : state) {
        // Built inside the loop; the per-phase counters are timed by hand, so building the box
        // never enters them.
        auto model =
            create_tetrahedral_box_model({{n, n, n}, 1, 1., BoxInternalLine::none});
        const ConstantMetric<3> metric{1.};
        IsotropicRemesher remesher{model, metric, options};
        Timer timer;
        const auto sampling = remesher.sample();
        state.counters["sampling_s"] = timer.elapsed_seconds();
        state.counters["sampling_mb"] = bench::peak_memory_mb();
        // The insertion counts of lines, surfaces and blocks, added together.
        state.counters["samples"] = sampling.lines.nb_inserted +
                                    sampling.surfaces.nb_inserted +
                                    sampling.blocks.nb_inserted;
        // Assigning a fresh Timer restarts the clock for the next phase.
        timer = Timer{};
        const auto decimation = remesher.decimate();
        const double decimation_seconds = timer.elapsed_seconds();
        state.counters["decimation_s"] = decimation_seconds;
        state.counters["decimation_mb"] = bench::peak_memory_mb();
        // For example, 50000 vertices removed in 2 s gives 25000 per second.
        state.counters["removed_per_s"] = decimation.nb_removed / decimation_seconds;
        timer = Timer{};
        const auto relaxation = remesher.relax();
        const double relaxation_seconds = timer.elapsed_seconds();
        state.counters["relaxation_s"] = relaxation_seconds;
        state.counters["relaxation_mb"] = bench::peak_memory_mb();
        // Moves and swaps count together as changes.
        state.counters["changes_per_s"] =
            static_cast<double>(relaxation.nb_moves + relaxation.nb_swaps) /
            relaxation_seconds;
        timer = Timer{};
        remesher.clean();
        state.counters["clean_s"] = timer.elapsed_seconds();
        state.counters["clean_mb"] = bench::peak_memory_mb();
        // Computed from n rather than read from the mesh; the 6. makes the product a double,
        // 998250 for n = 55.
        state.counters["input_tetrahedra"] = 6. * n * n * n;
        // The count after clean, from the box's only block.
        state.counters["tetrahedra"] = model.blocks().begin()->mesh().nb_polyhedra();
    }
}
BENCHMARK(BM_TetRemeshPhases)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({55, 0})
    ->Args({55, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
