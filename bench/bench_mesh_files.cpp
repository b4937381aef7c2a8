/*
 * Builds a tetrahedral grid once per process, converts it once to a hybrid solid, and times that
 * conversion, native save and load, and VTU writing against files under the temporary directory.
 * Both meshes live in function-local statics, and hybrid_grid() builds grid() first if needed.
 * Save and load share one native path, and load writes it untimed first, so it does not depend on
 * the save benchmark having run. After each loop report() reads that file's size, so the file must
 * exist by then.
 */
#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "bench/tetrahedral_grid.h"
#include "platform/core/mesh/hybrid_solid_file.h"
#include "platform/core/mesh/mesh_conversion.h"
#include "platform/core/mesh/vtu_writer.h"

// Native hybrid-solid files and VTU output of a grid of 6 * 55^3 (about one
// million) tetrahedra with one double vertex attribute. Each run reports the
// process's peak resident set size so far: run one benchmark at a time
// (--benchmark_filter) to read its own peak.

namespace {

using namespace ostra;

constexpr index_t GRID_SIZE = 55;

const TetrahedralSolid<3>& grid() {
    static const auto solid = [] {
        // Adjacencies are computed once here, before any conversion or writing; the attribute f
        // holds each vertex's x coordinate.
        auto built = bench::tetrahedral_grid(GRID_SIZE);
        TetrahedralSolidBuilder<3>::create(*built)->compute_polyhedron_adjacencies();
        auto field =
            built->vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
                "f", 0.);
        for (index_t v = 0; v < built->nb_vertices(); ++v)
            field->set_value(v, built->point(v)[0]);
        return built;
    }();
    return *solid;
}

const HybridSolid<3>& hybrid_grid() {
    static const auto solid = convert_mesh<HybridSolid<3>>(grid());
    return *solid;
}

// The extension follows the stem directly, e.g. ".vtu" gives bench_mesh_files.vtu in the temporary
// directory.
std::string file_path(std::string_view extension) {
    return (std::filesystem::temp_directory_path() / "bench_mesh_files").string() +
           std::string{extension};
}

void report(benchmark::State& state, const std::string& path) {
    state.counters["peak_rss_MB"] = ostra::bench::peak_memory_mb();
    // 1 << 20 bytes per MB.
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    state.counters["tetrahedra"] = grid().nb_polyhedra();
}

void BM_ConvertTetrahedralToHybrid(benchmark::State& state) {
    const auto& solid = grid();
    // The converted mesh is a temporary, so its destruction is timed too.
    for (auto _ : state) benchmark::DoNotOptimize(convert_mesh<HybridSolid<3>>(solid));
    state.counters["tetrahedra"] = solid.nb_polyhedra();
}
BENCHMARK(BM_ConvertTetrahedralToHybrid)->Unit(benchmark::kMillisecond);

void BM_SaveHybridSolid(benchmark::State& state) {
    const auto& solid = hybrid_grid();
    const auto path = file_path(".vx_hso3d");
    for (auto _ : state) save_hybrid_solid(solid, path);
    report(state, path);
}
BENCHMARK(BM_SaveHybridSolid)->Unit(benchmark::kMillisecond);

void BM_LoadHybridSolid(benchmark::State& state) {
    const auto path = file_path(".vx_hso3d");
    save_hybrid_solid(hybrid_grid(), path);
    for (auto _ : state) benchmark::DoNotOptimize(load_hybrid_solid(path));
    report(state, path);
}
BENCHMARK(BM_LoadHybridSolid)->Unit(benchmark::kMillisecond);

void BM_SaveVtu(benchmark::State& state) {
    const auto& solid = grid();
    const auto path = file_path(".vtu");
    for (auto _ : state) save_vtu(solid, path);
    report(state, path);
}
BENCHMARK(BM_SaveVtu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
