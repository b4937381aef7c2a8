/*
 * Tests LaplacianBlockSolver<9>, which minimises a graph Laplacian energy over vertex blocks of 9
 * values plus per-vertex quadratic terms. Problem builds a 5 x 5 x 5 grid graph with one extra
 * isolated vertex and random rank-7 terms on the bottom layer. make passes it to a solver: edges
 * through a callback, each term as two halves, and starting values. The parameterised tests run
 * each pairing of block-Jacobi or multigrid preconditioner with grid or shuffled numbering. They
 * compare the result with a dense LDLT solve of the same system and require identical values on
 * one and four threads; a last test checks range errors.
 */
#include "platform/solvers/laplacian_block_solver.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <tuple>

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <Eigen/Dense>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

using Solver = LaplacianBlockSolver<9>;
using Dense = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// How the grid's vertices are numbered: along the grid, or at random as a
// mesh generator may leave them (the solver then works in an order of its own).
enum class Numbering : std::uint8_t { along_grid, at_random };

// A 5 x 5 x 5 grid graph (125 vertices, above the size solved exactly, so the
// multigrid has two levels) plus one isolated vertex, with 9×9 terms of rank 7
// (like the smoother's constraints) on the vertices of the bottom layer.
struct Problem {
    static constexpr index_t side = 5;
    static constexpr index_t nb_grid_vertices = side * side * side;
    // Index 125, one past the grid: in no edge and no term.
    static constexpr index_t isolated = nb_grid_vertices;
    std::vector<std::array<index_t, 2>> edges;
    std::vector<index_t> term_vertices;
    std::vector<Solver::BlockMatrix> quadratics;
    std::vector<Solver::Block> linears;

    explicit Problem(Numbering numbering) {
        std::vector<index_t> numbers(nb_grid_vertices);
        std::iota(numbers.begin(), numbers.end(), index_t{0});
        if (numbering == Numbering::at_random)
            std::shuffle(numbers.begin(), numbers.end(), std::mt19937{5});
        const auto vertex = [&](index_t i, index_t j, index_t k) {
            // Grid position (i, j, k) has the number i + 5 (j + 5 k), which numbers maps to the
            // vertex index.
            return numbers[(k * side + j) * side + i];
        };
        for (index_t k = 0; k < side; ++k) {
            for (index_t j = 0; j < side; ++j) {
                for (index_t i = 0; i < side; ++i) {
                    // Each grid point links to its +x, +y and +z neighbour where one exists, which
                    // gives 3 · 5 · 5 · 4 = 300 edges.
                    if (i + 1 < side)
                        edges.push_back({vertex(i, j, k), vertex(i + 1, j, k)});
                    if (j + 1 < side)
                        edges.push_back({vertex(i, j, k), vertex(i, j + 1, k)});
                    if (k + 1 < side)
                        edges.push_back({vertex(i, j, k), vertex(i, j, k + 1)});
                }
            }
        }
        std::mt19937 random{11};
        std::normal_distribution<double> normal;
        // v runs over 0 to 24, the positions with k = 0, which is the bottom layer.
        for (index_t v = 0; v < side * side; ++v) {
            Eigen::Matrix<double, 9, 2> basis;
            for (auto& value : basis.reshaped()) value = normal(random);
            // The first two columns of Q from a random 9 x 2 matrix are an orthonormal basis of a
            // random plane.
            const Eigen::HouseholderQR<Eigen::Matrix<double, 9, 2>> qr{basis};
            const Eigen::Matrix<double, 9, 2> kernel =
                qr.householderQ() * Eigen::Matrix<double, 9, 2>::Identity();
            // 1e4 times the projector onto that plane's orthogonal complement: symmetric, of rank
            // 9 − 2 = 7, and stiff compared with the unit Laplacian weights.
            Eigen::Matrix<double, 9, 9, Eigen::RowMajor> quadratic =
                1e4 *
                (Eigen::Matrix<double, 9, 9>::Identity() - kernel * kernel.transpose());
            Eigen::Matrix<double, 9, 1> target;
            for (auto& value : target) value = normal(random);
            term_vertices.push_back(numbers[v]);
            quadratics.emplace_back();
            linears.emplace_back();
            Eigen::Map<Eigen::Matrix<double, 9, 9, Eigen::RowMajor>>(
                quadratics.back().data()) = quadratic;
            // With right-hand side Q t, the term alone is minimised where Q x = Q t, at the target
            // up to the two kernel directions, which the Laplacian then settles.
            Eigen::Map<Eigen::Matrix<double, 9, 1>>(linears.back().data()) =
                quadratic * target;
        }
    }

    Solver make(LaplacianBlockSolverOptions options) const {
        // The vertex count includes the isolated vertex, and the callback reads edges by index.
        Solver solver{nb_grid_vertices + 1, static_cast<index_t>(edges.size()),
                      [this](index_t e) { return edges[e]; }, options};
        for (std::size_t i = 0; i < term_vertices.size(); ++i) {
            // Split in two halves: terms on one vertex add up.
            Solver::BlockMatrix half_quadratic;
            Solver::Block half_linear;
            for (std::size_t k = 0; k < half_quadratic.size(); ++k) {
                half_quadratic[k] = quadratics[i][k] / 2;
            }
            for (std::size_t k = 0; k < half_linear.size(); ++k)
                half_linear[k] = linears[i][k] / 2;
            // Added twice, the two halves must sum back to the full term.
            solver.add_vertex_term(term_vertices[i], half_quadratic, half_linear);
            solver.add_vertex_term(term_vertices[i], half_quadratic, half_linear);
        }
        Solver::Block start;
        start.fill(3.);
        // The isolated vertex must keep this value, since nothing acts on it. For vertex 5 it is
        // only a starting guess, as the grid decides its solution.
        solver.set_value(isolated, start);
        solver.set_value(5, start);
        return solver;
    }

    // The minimiser of the grid part by a dense solve of (L ⊗ I + diag(Q)) x = g.
    Eigen::VectorXd dense_solution() const {
        // The dense system covers the grid only: 9 · 125 = 1125 unknowns, without the isolated
        // vertex.
        const Eigen::Index size = 9 * nb_grid_vertices;
        Dense matrix = Dense::Zero(size, size);
        Eigen::VectorXd rhs = Eigen::VectorXd::Zero(size);
        for (const auto& [a, b] : edges) {
            // Each edge adds identity blocks on both diagonal entries and minus identity off the
            // diagonal, which is L ⊗ I, one Laplacian per component.
            for (Eigen::Index j = 0; j < 9; ++j) {
                matrix(9 * a + j, 9 * a + j) += 1;
                matrix(9 * b + j, 9 * b + j) += 1;
                matrix(9 * a + j, 9 * b + j) -= 1;
                matrix(9 * b + j, 9 * a + j) -= 1;
            }
        }
        for (std::size_t i = 0; i < term_vertices.size(); ++i) {
            const auto v = 9 * term_vertices[i];
            matrix.block<9, 9>(v, v) +=
                Eigen::Map<const Eigen::Matrix<double, 9, 9, Eigen::RowMajor>>(
                    quadratics[i].data());
            rhs.segment<9>(v) +=
                Eigen::Map<const Eigen::Matrix<double, 9, 1>>(linears[i].data());
        }
        // LDLT suits the symmetric matrix of the Laplacian plus the term blocks.
        return matrix.ldlt().solve(rhs);
    }
};

class LaplacianBlockSolverTest
    : public testing::TestWithParam<std::tuple<LaplacianBlockPreconditioner, Numbering>> {
protected:
    LaplacianBlockSolverOptions options() const {
        // A tolerance of 1e-12 lets the iterative result reach the 1e-7 agreement asserted below.
        return {std::get<0>(GetParam()), 1e-12, 0};
    }
    Problem problem() const { return Problem{std::get<1>(GetParam())}; }
};

// Also: a vertex in no edge and no term keeps its starting value.
TEST_P(LaplacianBlockSolverTest, MatchesDenseMinimiser) {
    const auto problem = this->problem();
    auto solver = problem.make(options());
    solver.solve();
    const auto expected = problem.dense_solution();
    for (index_t v = 0; v < Problem::nb_grid_vertices; ++v) {
        const auto value = solver.value(v);
        for (index_t j = 0; j < 9; ++j)
            ASSERT_NEAR(value[j], expected[9 * v + j], 1e-7) << v;
    }
    // The isolated vertex has no edge and no term, so it keeps the 3 set in make.
    for (const auto value : solver.value(Problem::isolated)) EXPECT_EQ(value, 3.);
}

TEST_P(LaplacianBlockSolverTest, SameBytesOnAnyNumberOfThreads) {
    const auto problem = this->problem();
    LaplacianBlockSolverOptions loose = options();
    // A looser tolerance keeps the solve short; the exact equality must hold whatever the
    // accuracy.
    loose.tolerance = 1e-6;
    const auto solve_with = [&](std::size_t threads) {
        // global_control caps TBB's parallelism while it is alive, so each solve runs under its
        // own limit.
        const tbb::global_control control{tbb::global_control::max_allowed_parallelism,
                                          threads};
        auto solver = problem.make(loose);
        solver.solve();
        std::vector<Solver::Block> values;
        for (index_t v = 0; v <= Problem::isolated; ++v)
            values.push_back(solver.value(v));
        return values;
    };
    // EXPECT_EQ compares the doubles exactly, so the result must not depend on how work is split
    // across threads.
    EXPECT_EQ(solve_with(1), solve_with(4));
}

// Two preconditioners times two numberings make four instantiations of each TEST_P.
INSTANTIATE_TEST_SUITE_P(
    PreconditionersAndNumberings, LaplacianBlockSolverTest,
    testing::Combine(testing::Values(LaplacianBlockPreconditioner::block_jacobi,
                                     LaplacianBlockPreconditioner::multigrid),
                     testing::Values(Numbering::along_grid, Numbering::at_random)));

TEST(LaplacianBlockSolver, OutOfRangeVerticesThrow) {
    const std::array<index_t, 2> edge{0, 2};
    // An edge naming vertex 2 in a solver of 2 vertices is out of range at construction.
    EXPECT_THROW((Solver{2, 1, [&](index_t) { return edge; }}), OpenOstraException);
    Solver solver{2, 0, [&](index_t) { return edge; }};
    // A term on vertex 2 is out of range in the same way.
    EXPECT_THROW(solver.add_vertex_term(2, {}, {}), OpenOstraException);
}

}  // namespace
}  // namespace ostra
