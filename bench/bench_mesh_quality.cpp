/*
 * Each benchmark builds its model once, before the timed loop, with only block_cells set so the
 * other options keep their defaults. The picture benchmark computes the report once untimed, so
 * only drawing and writing the PNG are timed, and it deletes the file after the loop; the round
 * trip times both conversions.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "analysis/mesh_quality.h"
#include "analysis/quality_picture.h"
#include "platform/core/model/brep_arrays.h"
#include "platform/core/model/tetrahedral_box_model.h"

// The quality report, its picture and the model's arrays on a one-block
// tetrahedral box model of 6 * n^3 tetrahedra (26: about 100k, 55: about one
// million).

namespace {

using namespace ostra;

BRep box_model(index_t cells) {
    TetrahedralBoxModelOptions options;
    options.block_cells = {cells, cells, cells};
    return create_tetrahedral_box_model(options);
}

void BM_MeshQuality(benchmark::State& state) {
    const auto model = box_model(static_cast<index_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(mesh_quality(model));
}
BENCHMARK(BM_MeshQuality)->Arg(26)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_QualityPicture(benchmark::State& state) {
    const auto model = box_model(static_cast<index_t>(state.range(0)));
    const auto report = mesh_quality(model);
    const auto path =
        (std::filesystem::temp_directory_path() / "bench_quality.png").string();
    // Each iteration overwrites the same file.
    for (auto _ : state) draw_quality_png(model, report, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_QualityPicture)->Arg(26)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_ModelToArraysAndBack(benchmark::State& state) {
    const auto model = box_model(static_cast<index_t>(state.range(0)));
    // The arrays and the rebuilt model are temporaries, so freeing them is timed as well.
    for (auto _ : state)
        benchmark::DoNotOptimize(brep_from_arrays(brep_to_arrays(model)));
}
BENCHMARK(BM_ModelToArraysAndBack)->Arg(26)->Arg(55)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
