// The parameterization and the hexahedron extraction on two-block box models
// of about 100k and 1M tetrahedra with identity frames, the metric making
// hexahedra about twice the size of the tetrahedra's cells (slightly more, so
// that cell centres do not fall on mesh vertices). The phase lines (trace)
// and the solver's own lines (debug) are printed with the time elapsed.
#include <ctime>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "bench/timed_log.h"
#include "frame_field/frame_field_parameterization.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace {

ostra::BRep box_model(ostra::index_t side) {
    return ostra::create_tetrahedral_box_model(
        {{side, 2 * side, 2 * side}, 2, 1. / side, ostra::BoxInternalLine::none});
}

// 6 * 2 * s * 2s * 2s tetrahedra: s = 13 gives 105k, s = 28 gives 1.05M.
// Second argument: the solver method (0 Jacobi conjugate gradients, 2 pair
// multigrid, the default).
void BM_ParameterizationAndExtraction(benchmark::State& state) {
    ostra::OstraHybridFrameFieldLibrary::initialize();
    const auto side = static_cast<ostra::index_t>(state.range(0));
    const auto work = std::filesystem::temp_directory_path() / "bench_hex_extraction";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    // Wall and process CPU times (all threads): on a shared machine the
    // latter compares runs better.
    double parameterization_seconds = 0, extraction_seconds = 0;
    double parameterization_cpu_seconds = 0, extraction_cpu_seconds = 0;
    ostra::index_t nb_hexahedra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto brep = box_model(side);
        ostra::FrameField field{brep};
        const ostra::ConstantMetric<3> metric{2.1 / side};
        ostra::ParameterizationOptions options;
        options.solver.method = static_cast<ostra::LinearSolverMethod>(state.range(1));
        ostra::FrameFieldParameterization parameterization{field, metric, options};
        state.ResumeTiming();
        const ostra::bench::TimedLog log;
        const auto start = std::chrono::steady_clock::now();
        const auto start_cpu = std::clock();
        parameterization.compute_parameterization();
        const auto middle = std::chrono::steady_clock::now();
        const auto middle_cpu = std::clock();
        const auto elements = parameterization.extract_elements();
        const auto end = std::chrono::steady_clock::now();
        parameterization_seconds = std::chrono::duration<double>(middle - start).count();
        extraction_seconds = std::chrono::duration<double>(end - middle).count();
        parameterization_cpu_seconds =
            static_cast<double>(middle_cpu - start_cpu) / CLOCKS_PER_SEC;
        extraction_cpu_seconds =
            static_cast<double>(std::clock() - middle_cpu) / CLOCKS_PER_SEC;
        nb_hexahedra = 0;
        for (const auto& block : elements.brep.blocks())
            nb_hexahedra += block.mesh().nb_polyhedra();
    }
    state.counters["parameterization_s"] = parameterization_seconds;
    state.counters["extraction_s"] = extraction_seconds;
    state.counters["parameterization_cpu_s"] = parameterization_cpu_seconds;
    state.counters["extraction_cpu_s"] = extraction_cpu_seconds;
    state.counters["hexahedra"] = nb_hexahedra;
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
}
BENCHMARK(BM_ParameterizationAndExtraction)
    ->Args({13, 2})
    ->Args({28, 2})
    ->Args({13, 0})
    ->Args({28, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
