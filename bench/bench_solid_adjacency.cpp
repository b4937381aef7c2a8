/*
 * Times four operations on the tetrahedral solid that tetrahedral_grid builds for the size given
 * as argument: computing polyhedron adjacencies through a builder, building the grid itself,
 * enabling edges and facets, and deleting every tenth polyhedron. Where an operation changes the
 * solid, the grid is rebuilt in each iteration with timing paused, so every timed pass starts from
 * an unmodified solid.
 */
#include <benchmark/benchmark.h>

#include "bench/tetrahedral_grid.h"

namespace {

using namespace ostra;
using ostra::bench::tetrahedral_grid;

void BM_ComputePolyhedronAdjacencies(benchmark::State& state) {
    auto solid = tetrahedral_grid(static_cast<index_t>(state.range(0)));
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    // The solid and builder are built once and reused, so every iteration recomputes adjacencies
    // on the same unchanged solid; DoNotOptimize keeps the result from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(builder->compute_polyhedron_adjacencies());
    state.counters["tetrahedra"] = solid->nb_polyhedra();
}
BENCHMARK(BM_ComputePolyhedronAdjacencies)->Arg(20)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_BuildTetrahedralGrid(benchmark::State& state) {
    // The returned grid is a temporary, so its destruction at the end of the statement is timed
    // together with its construction.
    for (auto _ : state) benchmark::DoNotOptimize(tetrahedral_grid(static_cast<index_t>(state.range(0))));
}
BENCHMARK(BM_BuildTetrahedralGrid)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_EnableEdgesAndFacets(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilt each time because enabling edges and facets changes the solid, and a second call
        // on the same solid would not do the same work.
        auto solid = tetrahedral_grid(static_cast<index_t>(state.range(0)));
        state.ResumeTiming();
        solid->enable_edges();
        solid->enable_facets();
    }
}
BENCHMARK(BM_EnableEdgesAndFacets)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_DeleteEveryTenthPolyhedron(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto solid = tetrahedral_grid(static_cast<index_t>(state.range(0)));
        auto builder = TetrahedralSolidBuilder<3>::create(*solid);
        std::vector<bool> to_delete(solid->nb_polyhedra());
        // Marks polyhedra 0, 10, 20 and so on; a grid of 25 polyhedra would mark three of them.
        for (index_t p = 0; p < to_delete.size(); p += 10) to_delete[p] = true;
        state.ResumeTiming();
        benchmark::DoNotOptimize(builder->delete_polyhedra(to_delete));
    }
}
BENCHMARK(BM_DeleteEveryTenthPolyhedron)->Arg(55)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
