// The sampling phase's samplers one after the other, each timed, with the
// peak resident memory while it ran (start_MB: in use before the first): on the demo
// model (two cubes at size 0.25) and on a two-block box model of about 1M tetrahedra
// whose elements are about twice its cells. The element computation is not timed.
#include <chrono>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "brep/compute_elements.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "brep/sampling/block_sampling.h"
#include "brep/sampling/corner_line_sampling.h"
#include "brep/sampling/sampling_phase.h"
#include "brep/sampling/surface_sampling.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace {

using Sampler = void (*)(ostra::internal::HybridSamplingData<ostra::BRep>&);

// A model with its metric and its elements, ready for the sampling phase.
struct Input {
    ostra::BRep model;
    std::unique_ptr<ostra::ConstantMetric<3>> metric;
    ostra::ExtractedElements elements;
};

// The demo model for side 0, else a box of 6 * 2 * s * 2s * 2s tetrahedra
// (s = 28 gives 1.05M).
Input input(std::int64_t side) {
    Input input;
    if (side == 0) {
        input.model =
            ostra::load_brep_file(std::string{OSTRA_DATA_DIR} + "/two_cubes.msh");
        input.metric = std::make_unique<ostra::ConstantMetric<3>>(0.25);
    } else {
        const auto s = static_cast<ostra::index_t>(side);
        input.model = ostra::create_tetrahedral_box_model(
            {{s, 2 * s, 2 * s}, 2, 1. / s, ostra::BoxInternalLine::none});
        input.metric = std::make_unique<ostra::ConstantMetric<3>>(2.1 / s);
    }
    input.elements = ostra::internal::compute_elements(input.model, *input.metric);
    return input;
}

// Brings the library up and works in a folder of its own, where the phase
// writes its snapshots.
void set_up() {
    ostra::OstraHybridBRepLibrary::initialize();
    const auto work = std::filesystem::temp_directory_path() / "bench_sampling_phase";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
}

void BM_Samplers(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        state.PauseTiming();
        auto [model, metric, elements] = input(state.range(0));
        state.counters["tetrahedra"] = 0;
        for (const auto& block : model.blocks()) {
            state.counters["tetrahedra"] += block.mesh().nb_polyhedra();
        }
        state.counters["elements_peak_MB"] = ostra::bench::peak_memory_mb();
        // Memory in use when the samplers start: the model and its elements.
        ostra::bench::reset_peak_memory();
        state.counters["start_MB"] = ostra::bench::phase_peak_memory_mb();
        state.ResumeTiming();
        ostra::internal::HybridSamplingData<ostra::BRep> data{model, *metric, elements};
        for (const auto& [name, sample] :
             {std::pair<const char*, Sampler>{"corners", ostra::internal::sample_corners},
              {"lines", ostra::internal::sample_lines},
              {"surfaces", ostra::internal::sample_surfaces},
              {"blocks", ostra::internal::sample_blocks}}) {
            ostra::bench::reset_peak_memory();
            const auto start = std::chrono::steady_clock::now();
            sample(data);
            const auto end = std::chrono::steady_clock::now();
            state.counters[std::string{name} + "_s"] =
                std::chrono::duration<double>(end - start).count();
            state.counters[std::string{name} + "_peak_MB"] =
                ostra::bench::peak_memory_mb();
        }
        state.counters["mapped"] = data.unique_vertices_mapping().size_in();
        state.counters["unique_vertices"] = data.model().brep().nb_unique_vertices();
    }
}
BENCHMARK(BM_Samplers)->Arg(0)->Arg(28)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole phase, decimation, relaxation, clean and snapshots included.
void BM_SamplingPhase(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        state.PauseTiming();
        auto [model, metric, elements] = input(state.range(0));
        state.ResumeTiming();
        ostra::internal::sampling_phase(model, *metric, elements);
    }
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
}
BENCHMARK(BM_SamplingPhase)
    ->Arg(0)
    ->Arg(28)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
