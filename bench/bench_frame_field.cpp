// FrameField construction (feature refinement through the model modifier,
// then the merge of the blocks into one solid) on two-block tetrahedral box
// models of about 100k and 1M tetrahedra, and the metric scaling of its frames.
#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "frame_field/frame_field.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace {

ostra::BRep box_model(ostra::index_t cells_per_block_side) {
    ostra::TetrahedralBoxModelOptions options;
    options.block_cells = {cells_per_block_side, 2 * cells_per_block_side,
                           2 * cells_per_block_side};
    options.nb_blocks = 2;
    return ostra::create_tetrahedral_box_model(options);
}

// 6 * 2 * s * 2s * 2s tetrahedra: s = 13 gives 105k, s = 28 gives 1.05M.
void BM_FrameFieldConstruction(benchmark::State& state) {
    ostra::OstraHybridFrameFieldLibrary::initialize();
    const auto side = static_cast<ostra::index_t>(state.range(0));
    ostra::index_t nb_tetrahedra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto brep = box_model(side);
        state.ResumeTiming();
        const ostra::FrameField field{brep};
        nb_tetrahedra = field.solid().nb_polyhedra();
        benchmark::DoNotOptimize(nb_tetrahedra);
    }
    state.counters["tetrahedra"] = nb_tetrahedra;
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
}
BENCHMARK(BM_FrameFieldConstruction)->Arg(13)->Arg(28)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FrameFieldApplyMetric(benchmark::State& state) {
    ostra::OstraHybridFrameFieldLibrary::initialize();
    auto brep = box_model(static_cast<ostra::index_t>(state.range(0)));
    ostra::FrameField field{brep};
    const ostra::ConstantMetric<3> metric{0.5};
    for (auto _ : state) {
        field.apply_metric(metric);
        field.normalize();
    }
    state.SetItemsProcessed(state.iterations() * 2 * field.solid().nb_vertices());
}
BENCHMARK(BM_FrameFieldApplyMetric)->Arg(13)->Arg(28)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
