/*
 * Google Benchmark cases on a tetrahedral box model whose argument sets the cells per axis. The
 * cases time building the model, looking up the unique vertex of every block tetrahedron corner,
 * and deleting half of one block's tetrahedra plus its isolated vertices through a
 * SolidMeshBuilder.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace {

using namespace ostra;

TetrahedralBoxModelOptions box(index_t cells_per_block) {
    return {{cells_per_block, cells_per_block, cells_per_block},
            2,
            1.,
            BoxInternalLine::none};
}

// Building a two-block box model: meshes, relations and one binding per
// component mesh vertex.
void BM_CreateTetrahedralBoxModel(benchmark::State& state) {
    const auto options = box(static_cast<index_t>(state.range(0)));
    index_t nb_tetrahedra = 0;
    for (auto _ : state) {
        const auto model = create_tetrahedral_box_model(options);
        // Assumes every block has as many polyhedra as the first, multiplying its count by the
        // number of blocks.
        nb_tetrahedra = model.blocks().begin()->mesh().nb_polyhedra() * model.nb_blocks();
        // Keeps the model and its unique-vertex count from being optimized away.
        benchmark::DoNotOptimize(model.nb_unique_vertices());
    }
    state.counters["tetrahedra"] = nb_tetrahedra;
}
BENCHMARK(BM_CreateTetrahedralBoxModel)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// The lookups of a merge of the block meshes: the unique vertex of every
// block tetrahedron corner.
void BM_BlockCornerUniqueVertices(benchmark::State& state) {
    const auto model =
        create_tetrahedral_box_model(box(static_cast<index_t>(state.range(0))));
    for (auto _ : state) {
        // The lookups are summed and passed to DoNotOptimize so none of them is dropped.
        index_t sum = 0;
        for (const auto& block : model.blocks()) {
            const auto& mesh = block.mesh();
            for (index_t tetrahedron = 0; tetrahedron < mesh.nb_polyhedra();
                 ++tetrahedron) {
                for (const auto vertex : mesh.polyhedron_vertices(tetrahedron)) {
                    sum += model.unique_vertex({block.component_id(), vertex});
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BlockCornerUniqueVertices)->Arg(20)->Unit(benchmark::kMillisecond);

// Compacting a block mesh through its builder, the unique-vertex table
// following: half the tetrahedra go, then the vertices left isolated.
void BM_CompactBlockWithBindings(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration needs a fresh model because deletion changes it; building the model and
        // choosing the tetrahedra are untimed.
        state.PauseTiming();
        auto model =
            create_tetrahedral_box_model(box(static_cast<index_t>(state.range(0))));
        BRepBuilder builder{model};
        auto& mesh =
            builder.modifiable_block(model.blocks().begin()->id()).modifiable_mesh();
        std::vector<bool> to_delete(mesh.nb_polyhedra());
        for (index_t tetrahedron = 0; tetrahedron < mesh.nb_polyhedra(); ++tetrahedron) {
            to_delete[tetrahedron] =
                mesh.polyhedron_barycenter(tetrahedron)[0] < 0.5 * state.range(0);
        }
        state.ResumeTiming();
        auto mesh_builder = SolidMeshBuilder<3>::create(mesh);
        mesh_builder->delete_polyhedra(to_delete);
        benchmark::DoNotOptimize(mesh_builder->delete_isolated_vertices());
    }
}
BENCHMARK(BM_CompactBlockWithBindings)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
