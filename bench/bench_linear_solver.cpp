// Least-squares solves of the two system shapes the frame-field pipeline
// builds, on a structured tetrahedral grid (Kuhn subdivision: 7 edges per
// vertex), at about 100k and 1M variables:
//  - smoothing: 9 variables per vertex, one Laplacian row per edge and
//    channel, 9 constraint rows with 2 free variables per boundary vertex;
//    solved as such by LinearSolver, and with the free variables eliminated
//    by LaplacianBlockSolver under each of its preconditioners;
//  - seams: 6 variables per vertex, 2x2 rotation blocks per edge and axis,
//    boundary variables locked.
// Process CPU time is measured as well as wall time: on a shared machine the
// former compares methods better.
#include <array>
#include <cmath>
#include <random>

#include <Eigen/Dense>

#include <benchmark/benchmark.h>

#include "bench/peak_memory.h"
#include "platform/core/basic/logger.h"
#include "platform/solvers/laplacian_block_solver.h"
#include "platform/solvers/linear_solver.h"

namespace {

using ostra::index_t;
using ostra::LinearSolver;

struct Grid {
    index_t n;
    index_t vertex(index_t i, index_t j, index_t k) const { return (k * n + j) * n + i; }
    index_t nb_vertices() const { return n * n * n; }
    bool on_border(index_t v) const {
        const index_t i = v % n, j = (v / n) % n, k = v / (n * n);
        return i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1;
    }
    std::vector<std::array<index_t, 2>> edges() const {
        static constexpr std::array<std::array<index_t, 3>, 7> offsets{{{1, 0, 0},
                                                                        {0, 1, 0},
                                                                        {0, 0, 1},
                                                                        {1, 1, 0},
                                                                        {1, 0, 1},
                                                                        {0, 1, 1},
                                                                        {1, 1, 1}}};
        std::vector<std::array<index_t, 2>> result;
        for (index_t k = 0; k < n; ++k) {
            for (index_t j = 0; j < n; ++j) {
                for (index_t i = 0; i < n; ++i) {
                    for (const auto& o : offsets) {
                        if (i + o[0] < n && j + o[1] < n && k + o[2] < n) {
                            result.push_back(
                                {vertex(i, j, k), vertex(i + o[0], j + o[1], k + o[2])});
                        }
                    }
                }
            }
        }
        return result;
    }
};

LinearSolver smoothing_system(const Grid& grid, ostra::LinearSolverOptions options) {
    std::mt19937 random{3};
    std::normal_distribution<double> normal;
    const auto edges = grid.edges();
    std::vector<index_t> constrained;
    for (index_t v = 0; v < grid.nb_vertices(); ++v) {
        if (grid.on_border(v)) constrained.push_back(v);
    }
    const index_t V = grid.nb_vertices(), E = static_cast<index_t>(edges.size());
    const auto N = static_cast<index_t>(constrained.size());
    LinearSolver solver{9 * V + 2 * N, options};
    solver.create_system(9 * E + 9 * N);
    for (index_t e = 0; e < E; ++e) {
        for (index_t j = 0; j < 9; ++j) {
            solver.add_coefficient({9 * e + j, 9 * edges[e][0] + j, -1.});
            solver.add_coefficient({9 * e + j, 9 * edges[e][1] + j, 1.});
        }
    }
    for (index_t i = 0; i < N; ++i) {
        const index_t row = 9 * E + 9 * i;
        for (index_t j = 0; j < 9; ++j) {
            solver.add_coefficient({row + j, 9 * constrained[i] + j, 100.});
            solver.add_coefficient({row + j, 9 * V + 2 * i, 100. * normal(random)});
            solver.add_coefficient({row + j, 9 * V + 2 * i + 1, 100. * normal(random)});
            solver.add_rhs(row + j, 100. * normal(random));
        }
    }
    return solver;
}

LinearSolver seam_system(const Grid& grid, ostra::LinearSolverOptions options) {
    std::mt19937 random{5};
    std::uniform_real_distribution<double> angle{-0.3, 0.3};
    const auto edges = grid.edges();
    const index_t V = grid.nb_vertices(), E = static_cast<index_t>(edges.size());
    LinearSolver solver{6 * V, options};
    for (index_t v = 0; v < V; ++v) {
        if (!grid.on_border(v)) continue;
        for (index_t k = 0; k < 3; ++k) {
            solver.set_variable(6 * v + 2 * k, 1.);
            solver.lock_variable(6 * v + 2 * k);
            solver.lock_variable(6 * v + 2 * k + 1);
        }
    }
    solver.create_system(6 * E);
    for (index_t e = 0; e < E; ++e) {
        const auto [a, b] = edges[e];
        for (index_t k = 0; k < 3; ++k) {
            const double theta = angle(random);
            const index_t row = 6 * e + 2 * k;
            solver.add_coefficient({row, 6 * a + 2 * k, std::cos(theta)});
            solver.add_coefficient({row, 6 * a + 2 * k + 1, -std::sin(theta)});
            solver.add_coefficient({row + 1, 6 * a + 2 * k, std::sin(theta)});
            solver.add_coefficient({row + 1, 6 * a + 2 * k + 1, std::cos(theta)});
            solver.add_coefficient({row, 6 * b + 2 * k, -1.});
            solver.add_coefficient({row + 1, 6 * b + 2 * k + 1, -1.});
        }
    }
    return solver;
}

template <LinearSolver (*make)(const Grid&, ostra::LinearSolverOptions)>
void solve(benchmark::State& state) {
    const Grid grid{static_cast<index_t>(state.range(0))};
    ostra::LinearSolverOptions options;
    options.method = static_cast<ostra::LinearSolverMethod>(state.range(1));
    index_t nb_variables = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto solver = make(grid, options);
        nb_variables = solver.nb_variables();
        state.ResumeTiming();
        solver.solve();
        benchmark::DoNotOptimize(solver.variable(0));
    }
    state.counters["variables"] = nb_variables;
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
    static constexpr std::array<const char*, 3> labels{"conjugate_gradient", "cholesky",
                                                       "pair_multigrid"};
    state.SetLabel(labels[static_cast<std::size_t>(options.method)]);
}

// The smoothing system with each boundary vertex's two free variables
// eliminated: s²(I - Π) on the vertex, Π projecting on the span of two random
// orthonormal vectors.
void solve_laplacian_blocks(benchmark::State& state) {
    using Solver = ostra::LaplacianBlockSolver<9>;
    const Grid grid{static_cast<index_t>(state.range(0))};
    ostra::LaplacianBlockSolverOptions options;
    options.preconditioner =
        static_cast<ostra::LaplacianBlockPreconditioner>(state.range(1));
    const auto edges = grid.edges();
    for (auto _ : state) {
        state.PauseTiming();
        std::mt19937 random{3};
        std::normal_distribution<double> normal;
        Solver solver{grid.nb_vertices(), static_cast<index_t>(edges.size()),
                      [&edges](index_t e) { return edges[e]; }, options};
        for (index_t v = 0; v < grid.nb_vertices(); ++v) {
            if (!grid.on_border(v)) continue;
            Eigen::Matrix<double, 9, 2> basis;
            for (auto& value : basis.reshaped()) value = normal(random);
            const Eigen::HouseholderQR<Eigen::Matrix<double, 9, 2>> qr{basis};
            const Eigen::Matrix<double, 9, 2> orthonormal =
                qr.householderQ() * Eigen::Matrix<double, 9, 2>::Identity();
            const Eigen::Matrix<double, 9, 9> quadratic =
                1e4 * (Eigen::Matrix<double, 9, 9>::Identity() -
                       orthonormal * orthonormal.transpose());
            Eigen::Matrix<double, 9, 1> target;
            for (auto& value : target) value = normal(random);
            Solver::BlockMatrix q;
            Solver::Block g;
            Eigen::Map<Eigen::Matrix<double, 9, 9, Eigen::RowMajor>>(q.data()) =
                quadratic;
            Eigen::Map<Eigen::Matrix<double, 9, 1>>(g.data()) = quadratic * target;
            solver.add_vertex_term(v, q, g);
        }
        state.ResumeTiming();
        solver.solve();
        benchmark::DoNotOptimize(solver.value(0));
    }
    state.counters["variables"] = 9. * grid.nb_vertices();
    state.counters["peak_MB"] = ostra::bench::peak_memory_mb();
    state.SetLabel(options.preconditioner ==
                           ostra::LaplacianBlockPreconditioner::multigrid
                       ? "multigrid"
                       : "block_jacobi");
}

// Grid sizes: 22^3 and 48^3 vertices give ~100k and ~1M smoothing variables;
// 26^3 and 55^3 give ~100k and ~1M seam variables. Second argument: method
// (0 conjugate gradients, 1 Cholesky, 2 pair multigrid).
// Cholesky runs at the smaller size only: it needs minutes and gigabytes at 1M.
BENCHMARK(solve<smoothing_system>)
    ->Args({22, 0})
    ->Args({48, 0})
    ->Args({22, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
// Second argument: 0 block Jacobi, 1 multigrid.
BENCHMARK(solve_laplacian_blocks)
    ->Args({22, 0})
    ->Args({22, 1})
    ->Args({48, 0})
    ->Args({48, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);
BENCHMARK(solve<seam_system>)
    ->Args({26, 0})
    ->Args({55, 0})
    ->Args({26, 1})
    ->Args({26, 2})
    ->Args({55, 2})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The solver reports its phases and iteration counts at debug level.
    ostra::Logger::set_level(ostra::Logger::Level::debug);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
