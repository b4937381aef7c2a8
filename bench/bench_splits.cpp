/*
 * Times single modifications of a one-block tetrahedral box. Each benchmark builds its own box
 * with a BRepBuilder and BRepGeometricModifier over it. Targets advance by a fixed stride so that
 * successive operations reach different tetrahedra or vertices. Most benchmarks run exactly
 * NB_SPLITS iterations, so each run touches the same targets. Changes accumulate in the model from
 * one iteration to the next; only BM_Clean builds a new model per iteration, outside the timed
 * part.
 */
#include <benchmark/benchmark.h>

#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/modification/edge_collapse.h"
#include "platform/modification/split_validity.h"
#include "platform/modification/vertex_relocation.h"

namespace {

using namespace ostra;

// With the stride of 7, the last of these splits is at tetrahedron 99999 * 7 = 699993, still
// inside the original 998250.
constexpr index_t NB_SPLITS = 100000;
// Within the first 20 grid planes of interior vertices.
constexpr index_t NB_COLLAPSES = 20000;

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
        // Visits 0, 7, 14 and so on.
        tetrahedron += 7;
    }
    // One item per iteration, so the rate is in splits per second.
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
        // Edge 0 of facet 0 of that tetrahedron.
        const PolyhedronFacetEdge edge{{tetrahedron, 0}, 0};
        const auto ends = block.mesh().polyhedron_facet_edge_vertices(edge);
        modifier.split_edge(
            block, edge,
            (block.mesh().point(ends[0]) + block.mesh().point(ends[1])) * 0.5);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitEdge)->Iterations(NB_SPLITS)->Unit(benchmark::kMicrosecond);

// What a sampler pays per inserted point: the model-wide validity test, then
// the split.
void BM_SplitTetrahedronWithValidity(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const auto& block = *model.blocks().begin();
    index_t tetrahedron = 0;
    for (auto _ : state) {
        const auto point = block.mesh().polyhedron_barycenter(tetrahedron);
        // A refused split still counts as an iteration and still advances the stride.
        if (is_split_tetrahedron_valid(model, block, tetrahedron, point)) {
            modifier.split_tetrahedron(block, tetrahedron, point);
        }
        tetrahedron += 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitTetrahedronWithValidity)
    ->Iterations(NB_SPLITS)
    ->Unit(benchmark::kMicrosecond);

void BM_IsTetrahedronActive(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const auto& block = *model.blocks().begin();
    const auto nb_tetrahedra = block.mesh().nb_polyhedra();
    index_t tetrahedron = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(modifier.is_tetrahedron_active(block, tetrahedron));
        // Wraps to 0 once the next stride would pass the end: from 998249, adding 7 would reach
        // 998256, which is not below 998250.
        tetrahedron = tetrahedron + 7 < nb_tetrahedra ? tetrahedron + 7 : 0;
    }
}
// No fixed count here; the library chooses the iterations, and the query leaves the model
// unchanged.
BENCHMARK(BM_IsTetrahedronActive)->Unit(benchmark::kNanosecond);

// Collapses of interior vertices into a neighbour at the edge's midpoint,
// each after its validity test (refused ones count too).
void BM_CollapseEdgeWithValidity(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    // Unique vertices are numbered x fastest over the 56^3 grid; stepping
    // by 3 along x leaves the collapsed neighbours untouched.
    constexpr index_t side = 56;
    // Starts at grid position (1, 1, 1), the first vertex off the box's boundary planes 0 and 55.
    index_t i = 1;
    index_t j = 1;
    index_t k = 1;
    index_t nb_collapsed = 0;
    for (auto _ : state) {
        // For (1, 1, 1) this gives 1 + 56 * 57 = 3193; to is its neighbour along x.
        const auto from = i + side * (j + side * k);
        const auto to = from + 1;
        // The first component entry of to gives the block whose mesh holds both points.
        const auto& ends = model.component_mesh_vertices(to).front();
        const auto& mesh = model.block(ends.component_id.id()).mesh();
        const auto& from_point =
            mesh.point(model.component_mesh_vertices(from).front().vertex);
        const auto point = (from_point + mesh.point(ends.vertex)) * 0.5;
        if (is_collapse_edge_valid(model, from, to, point)) {
            modifier.collapse_edge(from, to, point);
            ++nb_collapsed;
        }
        // i takes 1, 4, ..., 52; after 52, i would be 55, and 55 + 2 >= 56 resets it, so to stays
        // at most 53. j runs from 1 to 54 before k advances.
        i += 3;
        if (i + 2 >= side) {
            i = 1;
            if (++j + 1 >= side) {
                j = 1;
                ++k;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
    // Counts only accepted collapses; the items processed include refused ones.
    state.counters["collapsed"] = nb_collapsed;
}
BENCHMARK(BM_CollapseEdgeWithValidity)
    ->Iterations(NB_SPLITS)
    ->Unit(benchmark::kMicrosecond);

// Relocations of interior vertices by a tenth of a cell, each after its
// validity test.
void BM_MoveUniqueVertexWithValidity(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    constexpr index_t side = 56;
    // Same start as the collapses: grid position (1, 1, 1), index 3193.
    index_t vertex = 1 + side * (1 + side);
    for (auto _ : state) {
        const auto& at = model.component_mesh_vertices(vertex).front();
        const auto& mesh = model.block(at.component_id.id()).mesh();
        // Offset of 0.1 / 55 in x and half that in y; z is unchanged.
        const auto point = mesh.point(at.vertex) + Point<3>{{0.1 / 55, 0.05 / 55, 0.}};
        if (is_move_unique_vertex_valid(model, vertex, point)) {
            modifier.move_unique_vertex(vertex, point);
        }
        // 56 * 56 * 55 = 172480 is the first index of the top plane k = 55; the walk stays below
        // it and then restarts at 3193.
        vertex =
            vertex + 3 < side * side * (side - 1) ? vertex + 3 : 1 + side * (1 + side);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveUniqueVertexWithValidity)
    ->Iterations(NB_SPLITS)
    ->Unit(benchmark::kMicrosecond);

// Removing the tetrahedra replaced by NB_SPLITS tetrahedron splits.
void BM_Clean(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto model = create_box();
        BRepBuilder builder{model};
        BRepGeometricModifier modifier{model, builder};
        const auto& block = *model.blocks().begin();
        for (index_t split = 0; split < NB_SPLITS; ++split) {
            // The same stride-7 tetrahedra as in BM_SplitTetrahedron; building and splitting are
            // paused, so only clean is timed.
            const auto tetrahedron = split * 7;
            modifier.split_tetrahedron(block, tetrahedron,
                                       block.mesh().polyhedron_barycenter(tetrahedron));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(modifier.clean());
    }
}
// Two iterations, since each one rebuilds the box and redoes all NB_SPLITS splits.
BENCHMARK(BM_Clean)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
