#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/io/msh_brep_output.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"

// Model files of a one-block tetrahedral box model of 6 * n^3 tetrahedra (the
// argument n: 26 gives about 100k, 55 about one million). The MSH and native
// files are written once per size by a child process, so that the peak
// resident set size each benchmark reports is its own work's: run one
// benchmark and size per process, e.g.
//   bench_model_files --benchmark_filter='BM_ImportMsh/55/'
// The files stay in the temporary directory for outside tools (gmsh).

namespace {

using namespace ostra;

std::string file_path(index_t cells, std::string_view extension) {
    return (std::filesystem::temp_directory_path() /
            ("bench_model_files_" + std::to_string(cells)))
               .string() +
           std::string{extension};
}

// Writes the size's MSH and native files unless present.
void ensure_files(index_t cells) {
    if (std::filesystem::exists(file_path(cells, ".msh")) &&
        std::filesystem::exists(file_path(cells, ".vx_brep"))) {
        return;
    }
    const auto child = fork();
    if (child == 0) {
        TetrahedralBoxModelOptions options;
        options.block_cells = {cells, cells, cells};
        const auto model = create_tetrahedral_box_model(options);
        export_msh_brep(model, file_path(cells, ".msh"));
        save_brep(model, file_path(cells, ".vx_brep"));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

void report(benchmark::State& state, index_t cells) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.;
    state.counters["tetrahedra"] = 6. * cells * cells * cells;
    state.counters["msh_MB"] =
        static_cast<double>(std::filesystem::file_size(file_path(cells, ".msh"))) /
        (1 << 20);
    state.counters["vx_brep_MB"] =
        static_cast<double>(std::filesystem::file_size(file_path(cells, ".vx_brep"))) /
        (1 << 20);
}

void BM_ImportMsh(benchmark::State& state) {
    const auto cells = static_cast<index_t>(state.range(0));
    ensure_files(cells);
    for (auto _ : state)
        benchmark::DoNotOptimize(import_msh_brep(file_path(cells, ".msh")));
    report(state, cells);
}

void BM_SaveNative(benchmark::State& state) {
    const auto cells = static_cast<index_t>(state.range(0));
    ensure_files(cells);
    const auto model = load_brep(file_path(cells, ".vx_brep"));
    const auto path = file_path(cells, ".save.vx_brep");
    for (auto _ : state) save_brep(model, path);
    report(state, cells);
}

void BM_LoadNative(benchmark::State& state) {
    const auto cells = static_cast<index_t>(state.range(0));
    ensure_files(cells);
    for (auto _ : state)
        benchmark::DoNotOptimize(load_brep(file_path(cells, ".vx_brep")));
    report(state, cells);
}

void BM_BlockAdjacencies(benchmark::State& state) {
    const auto cells = static_cast<index_t>(state.range(0));
    ensure_files(cells);
    auto model = load_brep(file_path(cells, ".vx_brep"));
    auto& block = BRepBuilder{model}.modifiable_block(model.blocks().begin()->id());
    const auto builder = create_builder(block.modifiable_mesh());
    for (auto _ : state)
        benchmark::DoNotOptimize(builder->compute_polyhedron_adjacencies());
    report(state, cells);
}

// Once per process: the tables are built once per mesh.
void BM_BlockEdgesAndFacets(benchmark::State& state) {
    const auto cells = static_cast<index_t>(state.range(0));
    ensure_files(cells);
    const auto model = load_brep(file_path(cells, ".vx_brep"));
    const auto& mesh = model.blocks().begin()->mesh();
    for (auto _ : state) {
        mesh.enable_edges();
        mesh.enable_facets();
    }
    report(state, cells);
}

}  // namespace

BENCHMARK(BM_ImportMsh)->Arg(26)->Arg(55)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNative)->Arg(26)->Arg(55)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNative)->Arg(26)->Arg(55)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockAdjacencies)
    ->Arg(26)
    ->Arg(55)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockEdgesAndFacets)
    ->Arg(26)
    ->Arg(55)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
