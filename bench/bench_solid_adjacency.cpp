#include <benchmark/benchmark.h>

#include <array>

#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"

namespace {

using namespace ostra;

// A grid of n^3 unit cubes, each cut into six tetrahedra around its diagonal.
std::unique_ptr<TetrahedralSolid<3>> tetrahedral_grid(index_t n) {
    auto solid = TetrahedralSolid<3>::create();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    const auto vertex = [n](index_t x, index_t y, index_t z) {
        return x + (n + 1) * (y + (n + 1) * z);
    };
    builder->create_vertices((n + 1) * (n + 1) * (n + 1));
    for (index_t z = 0; z <= n; ++z) {
        for (index_t y = 0; y <= n; ++y) {
            for (index_t x = 0; x <= n; ++x) {
                builder->set_point(vertex(x, y, z), Point<3>{{double(x), double(y), double(z)}});
            }
        }
    }
    const std::array<std::array<index_t, 2>, 6> paths{{{1, 3}, {1, 5}, {2, 3}, {2, 6}, {4, 5}, {4, 6}}};
    for (index_t z = 0; z < n; ++z) {
        for (index_t y = 0; y < n; ++y) {
            for (index_t x = 0; x < n; ++x) {
                const auto corner = [&](index_t bits) {
                    return vertex(x + (bits & 1), y + ((bits >> 1) & 1), z + ((bits >> 2) & 1));
                };
                for (const auto& path : paths) {
                    builder->create_tetrahedron(
                        {corner(0), corner(path[0]), corner(path[1]), corner(7)});
                }
            }
        }
    }
    return solid;
}

void BM_ComputePolyhedronAdjacencies(benchmark::State& state) {
    auto solid = tetrahedral_grid(static_cast<index_t>(state.range(0)));
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    for (auto _ : state) benchmark::DoNotOptimize(builder->compute_polyhedron_adjacencies());
    state.counters["tetrahedra"] = solid->nb_polyhedra();
}
BENCHMARK(BM_ComputePolyhedronAdjacencies)->Arg(20)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_BuildTetrahedralGrid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tetrahedral_grid(static_cast<index_t>(state.range(0))));
}
BENCHMARK(BM_BuildTetrahedralGrid)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_EnableEdgesAndFacets(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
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
        for (index_t p = 0; p < to_delete.size(); p += 10) to_delete[p] = true;
        state.ResumeTiming();
        benchmark::DoNotOptimize(builder->delete_polyhedra(to_delete));
    }
}
BENCHMARK(BM_DeleteEveryTenthPolyhedron)->Arg(55)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
