#include <benchmark/benchmark.h>

#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace {

using namespace ostra;

constexpr index_t NB_SPLITS = 100000;

// A single block of 6 * 55^3 = 998250 tetrahedra.
BRep create_box() {
    return create_tetrahedral_box_model({{55, 55, 55}, 1, 1., BoxInternalLine::none});
}

// Splits of distinct original tetrahedra at their barycenters.
void BM_SplitTetrahedron(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const auto& block = *model.blocks().begin();
    index_t tetrahedron = 0;
    for (auto _ : state) {
        modifier.split_tetrahedron(block, tetrahedron,
                                   block.mesh().polyhedron_barycenter(tetrahedron));
        tetrahedron += 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitTetrahedron)->Iterations(NB_SPLITS)->Unit(benchmark::kMicrosecond);

// Splits at their midpoints of an edge of the next active original
// tetrahedron (interior edges and edges on the box's surfaces and lines).
void BM_SplitEdge(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const auto& block = *model.blocks().begin();
    index_t tetrahedron = 0;
    for (auto _ : state) {
        while (!modifier.is_tetrahedron_active(block, tetrahedron)) ++tetrahedron;
        const PolyhedronFacetEdge edge{{tetrahedron, 0}, 0};
        const auto ends = block.mesh().polyhedron_facet_edge_vertices(edge);
        modifier.split_edge(
            block, edge,
            (block.mesh().point(ends[0]) + block.mesh().point(ends[1])) * 0.5);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitEdge)->Iterations(NB_SPLITS)->Unit(benchmark::kMicrosecond);

// Removing the tetrahedra replaced by NB_SPLITS tetrahedron splits.
void BM_Clean(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto model = create_box();
        BRepBuilder builder{model};
        BRepGeometricModifier modifier{model, builder};
        const auto& block = *model.blocks().begin();
        for (index_t split = 0; split < NB_SPLITS; ++split) {
            const auto tetrahedron = split * 7;
            modifier.split_tetrahedron(block, tetrahedron,
                                       block.mesh().polyhedron_barycenter(tetrahedron));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(modifier.clean());
    }
}
BENCHMARK(BM_Clean)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
