// FrameFieldSmoother::smooth_frame_field() with the default (model boundary)
// constraints on two-block tetrahedral box models of about 100k and 1M
// tetrahedra; the FrameField construction is not timed. The smoother's phase
// lines (trace) and the solver's own lines (debug) are printed with the time
// elapsed since the run started, which gives the phase timings.
#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "bench/timed_log.h"
#include "frame_field/frame_field_smoother.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace {

ostra::BRep box_model(ostra::index_t cells_per_block_side) {
    ostra::TetrahedralBoxModelOptions options;
    options.block_cells = {cells_per_block_side, 2 * cells_per_block_side,
                           2 * cells_per_block_side};
    options.nb_blocks = 2;
    return ostra::create_tetrahedral_box_model(options);
}

// 6 * 2 * s * 2s * 2s tetrahedra before the feature refinement: s = 13 gives
// 105k, s = 28 gives 1.05M.
void BM_SmoothFrameField(benchmark::State& state) {
    ostra::OstraHybridFrameFieldLibrary::initialize();
    auto brep = box_model(static_cast<ostra::index_t>(state.range(0)));
    ostra::FrameField field{brep};
    for (auto _ : state) {
        const ostra::bench::TimedLog log;
        ostra::FrameFieldSmoother smoother{field};
        smoother.smooth_frame_field();
        state.counters["constraints"] =
            static_cast<double>(smoother.normal_constraints().size());
    }
    state.counters["tetrahedra"] = field.solid().nb_polyhedra();
    state.counters["vertices"] = field.solid().nb_vertices();
    state.counters["edges"] = field.solid().edges().nb_edges();
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
}
BENCHMARK(BM_SmoothFrameField)
    ->Arg(13)
    ->Arg(28)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
