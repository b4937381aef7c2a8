#include <benchmark/benchmark.h>

#include "platform/core/model/brep_builder.h"
#include "platform/modification/brep_cutter.h"
#include "tests/platform/modification/jittered_box_model.h"

namespace {

using namespace ostra;

// A single block of 6 * 55^3 = 998250 tetrahedra, inner vertices in general
// position.
constexpr index_t CELLS = 55;

BRep create_box() {
    return test::create_jittered_box_model(
        {{CELLS, CELLS, CELLS}, 1, 1., BoxInternalLine::none}, 0.1, 1);
}

index_t grid_vertex(index_t i, index_t j, index_t k) {
    return i + (CELLS + 1) * (j + (CELLS + 1) * k);
}

// One flip tried on every 7th original tetrahedron by flip_at(modifier,
// block, tetrahedron), which tells whether it made one; the validity tests
// of the refused flips are timed too.
template <typename FlipAt>
void run_flips(benchmark::State& state, const FlipAt& flip_at) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const auto& block = *model.blocks().begin();
    index_t tetrahedron = 0;
    index_t nb_flips = 0;
    for (auto _ : state) {
        tetrahedron += 7;
        if (!modifier.is_tetrahedron_active(block, tetrahedron)) continue;
        nb_flips += flip_at(modifier, block, tetrahedron) ? 1 : 0;
    }
    state.counters["flips/s"] = benchmark::Counter(nb_flips, benchmark::Counter::kIsRate);
}

void BM_Flip23(benchmark::State& state) {
    run_flips(state,
              [](BRepGeometricModifier& modifier, const Block3D& block, index_t t) {
                  for (local_index_t f = 0; f < 4; ++f) {
                      if (!modifier.is_flip23_valid(block, {t, f})) continue;
                      modifier.flip23(block, {t, f});
                      return true;
                  }
                  return false;
              });
}
BENCHMARK(BM_Flip23)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// Removals (3-2, 4-4, n to 2n - 4) of the edges of facet 0.
void BM_EdgeRemoval(benchmark::State& state) {
    run_flips(state,
              [](BRepGeometricModifier& modifier, const Block3D& block, index_t t) {
                  for (local_index_t e = 0; e < 3; ++e) {
                      const PolyhedronFacetEdge edge{{t, 0}, e};
                      if (!modifier.is_edge_removal_valid(block, edge)) continue;
                      modifier.remove_edge(block, edge);
                      return true;
                  }
                  return false;
              });
}
BENCHMARK(BM_EdgeRemoval)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// The corner (i, j, k) of the n-th recovery: spread over the inner grid so
// that recoveries do not meet.
std::array<index_t, 3> corner(index_t n) {
    const auto side = (CELLS - 4) / 3;
    return {1 + 3 * (n % side), 1 + 3 * ((n / side) % side),
            1 + 3 * ((n / side / side) % side)};
}

// Recoveries of edges between grid points two cells apart along x + y + z
// diagonals and along the axes (not edges of the box's tetrahedra).
void BM_EdgeRecovery(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepCutter cutter{model, builder};
    const auto& block = *model.blocks().begin();
    index_t n = 0;
    index_t nb_recovered = 0;
    for (auto _ : state) {
        const auto [i, j, k] = corner(n++);
        const auto p = grid_vertex(i, j, k);
        const auto q =
            n % 2 == 0 ? grid_vertex(i + 2, j, k) : grid_vertex(i + 1, j + 1, k + 2);
        nb_recovered += cutter.swap_along_path(block, p, q) ? 1 : 0;
    }
    state.counters["recovered"] =
        static_cast<double>(nb_recovered) / static_cast<double>(state.iterations());
    state.counters["recoveries/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EdgeRecovery)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// Recoveries of triangles whose edges were recovered first (untimed).
void BM_FacetRecovery(benchmark::State& state) {
    auto model = create_box();
    BRepBuilder builder{model};
    BRepCutter cutter{model, builder};
    const auto& block = *model.blocks().begin();
    const auto& mesh = block.mesh();
    index_t n = 0;
    index_t nb_tried = 0;
    index_t nb_recovered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto [i, j, k] = corner(n++);
        const std::array<index_t, 3> v{grid_vertex(i, j, k), grid_vertex(i + 2, j + 1, k),
                                       grid_vertex(i, j + 1, k + 2)};
        const bool edges = cutter.swap_along_path(block, v[0], v[1]) &&
                           cutter.swap_along_path(block, v[1], v[2]) &&
                           cutter.swap_along_path(block, v[2], v[0]);
        state.ResumeTiming();
        if (!edges) continue;
        ++nb_tried;
        nb_recovered += cutter.swap_along_patch(
                            block, v[0], v[1], v[2],
                            {mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2])})
                            ? 1
                            : 0;
    }
    state.counters["recovered"] = static_cast<double>(nb_recovered) /
                                  static_cast<double>(std::max<index_t>(nb_tried, 1));
    state.counters["recoveries/s"] =
        benchmark::Counter(static_cast<double>(nb_tried), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FacetRecovery)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
