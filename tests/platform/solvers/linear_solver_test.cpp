#include "platform/solvers/linear_solver.h"

#include <array>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <Eigen/Dense>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

class LinearSolverTest : public testing::TestWithParam<LinearSolverMethod> {
protected:
    LinearSolverOptions options() const { return {GetParam(), 1e-12, 0}; }
};

// Random overdetermined system with some locked variables, checked against
// the dense least-squares solution of the free part.
TEST_P(LinearSolverTest, MatchesDenseLeastSquaresWithLocks) {
    std::mt19937 random{7};
    std::uniform_real_distribution<double> value{-1., 1.};
    const index_t nb_variables = 12, nb_rows = 30;
    const std::vector<index_t> locked{2, 7};
    Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(nb_rows, nb_variables);
    Eigen::VectorXd rhs(nb_rows);
    LinearSolver solver{nb_variables, options()};
    solver.create_system(nb_rows);
    std::vector<LinearSolver::Coefficient> second_halves;
    for (index_t r = 0; r < nb_rows; ++r) {
        for (index_t c = 0; c < nb_variables; ++c) {
            if (random() % 3 != 0) continue;
            // Split in two entries: coefficients of one row and column add up.
            const double a = value(random), b = value(random);
            solver.add_coefficient({r, c, a});
            second_halves.push_back({r, c, b});
            dense(r, c) = a + b;
        }
        rhs[r] = value(random);
        solver.add_rhs(r, rhs[r]);
    }
    // Added last, rows decreasing: coefficients need not come in row order.
    for (auto half = second_halves.rbegin(); half != second_halves.rend(); ++half)
        solver.add_coefficient(*half);
    for (const auto v : locked) {
        solver.set_variable(v, 0.5);
        solver.lock_variable(v);
    }
    solver.solve();

    Eigen::MatrixXd free_part(nb_rows, nb_variables - locked.size());
    Eigen::VectorXd free_rhs = rhs;
    for (index_t c = 0, f = 0; c < nb_variables; ++c) {
        if (c == locked[0] || c == locked[1]) {
            free_rhs -= dense.col(c) * 0.5;
        } else {
            free_part.col(f++) = dense.col(c);
        }
    }
    const Eigen::VectorXd expected = free_part.colPivHouseholderQr().solve(free_rhs);
    for (index_t c = 0, f = 0; c < nb_variables; ++c) {
        if (c == locked[0] || c == locked[1]) {
            EXPECT_EQ(solver.variable(c), 0.5);
            EXPECT_TRUE(solver.is_variable_locked(c));
        } else {
            EXPECT_NEAR(solver.variable(c), expected[f++], 1e-7) << c;
        }
    }
}

// x0 - x1 = 1 only: x0 + x1 is free and keeps its starting value; x2 is in
// no row and keeps its start; everything stays finite.
TEST_P(LinearSolverTest, RankDeficientSystemKeepsClosestToStart) {
    LinearSolver solver{3, options()};
    solver.create_system(2);
    solver.add_coefficient({0, 0, 1.});
    solver.add_coefficient({0, 1, -1.});
    solver.add_rhs(0, 1.);
    solver.set_variable(0, 3.);
    solver.set_variable(1, 3.);
    solver.set_variable(2, -4.);
    solver.solve();
    EXPECT_NEAR(solver.variable(0) - solver.variable(1), 1., 1e-9);
    EXPECT_NEAR(solver.variable(0) + solver.variable(1), 6., 1e-6);
    EXPECT_NEAR(solver.variable(2), -4., 1e-9);
}

TEST_P(LinearSolverTest, HomogeneousSystemWithoutLocksStaysFinite) {
    LinearSolver solver{4, options()};
    solver.create_system(3);
    for (index_t r = 0; r < 3; ++r) {
        solver.add_coefficient({r, r, 1.});
        solver.add_coefficient({r, r + 1, -1.});
    }
    solver.solve();
    for (index_t v = 0; v < 4; ++v) EXPECT_EQ(solver.variable(v), 0.);
}

INSTANTIATE_TEST_SUITE_P(Methods, LinearSolverTest,
                         testing::Values(LinearSolverMethod::conjugate_gradient,
                                         LinearSolverMethod::cholesky));

TEST(LinearSolver, OutOfRangeCoefficientThrows) {
    LinearSolver solver{2};
    solver.create_system(1);
    EXPECT_THROW(solver.add_coefficient({1, 0, 1.}), OpenOstraException);
    EXPECT_THROW(solver.add_coefficient({0, 2, 1.}), OpenOstraException);
}

TEST(LinearSolver, ConcurrentStartingValues) {
    const index_t size = 100000;
    LinearSolver solver{size};
    std::vector<std::thread> threads;
    for (index_t t = 0; t < 4; ++t) {
        threads.emplace_back([&solver, t] {
            for (index_t i = t; i < size; i += 4) solver.set_variable(i, i);
        });
    }
    for (auto& thread : threads) thread.join();
    for (index_t i = 0; i < size; ++i) ASSERT_EQ(solver.variable(i), i);
}

// Seams between pairs on a side³ grid graph: every edge ties each of the
// three pairs of one vertex to a pair of the other (the pairs permuted per
// edge), through a random rotation or, on some edges, a reflection, with a
// small random right-hand side. The pairs of the bottom layer are locked at
// random points of the plane: the couplings disagree around cycles, like
// those of a frame field's singularities, and the locks give the minimiser.
LinearSolver pair_seams(index_t side, LinearSolverOptions options) {
    std::mt19937 random{17};
    std::uniform_real_distribution<double> angle{-3., 3.}, value{-1., 1.};
    const auto vertex = [side](index_t i, index_t j, index_t k) {
        return (k * side + j) * side + i;
    };
    std::vector<std::array<index_t, 2>> edges;
    for (index_t k = 0; k < side; ++k) {
        for (index_t j = 0; j < side; ++j) {
            for (index_t i = 0; i < side; ++i) {
                if (i + 1 < side) edges.push_back({vertex(i, j, k), vertex(i + 1, j, k)});
                if (j + 1 < side) edges.push_back({vertex(i, j, k), vertex(i, j + 1, k)});
                if (k + 1 < side) edges.push_back({vertex(i, j, k), vertex(i, j, k + 1)});
            }
        }
    }
    LinearSolver solver{6 * side * side * side, options};
    for (index_t v = 0; v < side * side; ++v) {
        for (index_t variable = 6 * v; variable < 6 * v + 6; ++variable) {
            solver.set_variable(variable, value(random));
            solver.lock_variable(variable);
        }
    }
    const auto nb_edges = static_cast<index_t>(edges.size());
    solver.create_system(6 * nb_edges);
    for (index_t e = 0; e < nb_edges; ++e) {
        const auto [a, b] = edges[e];
        const index_t shift = e % 3;
        const double flip = e % 5 == 0 ? -1. : 1.;
        for (index_t k = 0; k < 3; ++k) {
            const double theta = angle(random);
            const index_t row = 6 * e + 2 * k, za = 6 * a + 2 * k,
                          zb = 6 * b + 2 * ((k + shift) % 3);
            solver.add_coefficient({row, za, std::cos(theta)});
            solver.add_coefficient({row, za + 1, -std::sin(theta)});
            solver.add_coefficient({row + 1, za, std::sin(theta)});
            solver.add_coefficient({row + 1, za + 1, std::cos(theta)});
            solver.add_coefficient({row, zb, -1.});
            solver.add_coefficient({row + 1, zb + 1, -flip});
            solver.add_rhs(row, 0.1 * value(random));
            solver.add_rhs(row + 1, 0.1 * value(random));
        }
    }
    return solver;
}

std::vector<double> solved_variables(LinearSolver solver) {
    solver.solve();
    std::vector<double> values(solver.nb_variables());
    for (index_t v = 0; v < solver.nb_variables(); ++v) values[v] = solver.variable(v);
    return values;
}

// 6³ vertices: 648 free pairs, several levels above the exact one.
TEST(LinearSolverPairMultigrid, FindsTheMinimiserWithLocks) {
    const auto expected =
        solved_variables(pair_seams(6, {LinearSolverMethod::cholesky, 1e-12, 0}));
    const auto found =
        solved_variables(pair_seams(6, {LinearSolverMethod::pair_multigrid, 1e-12, 0}));
    for (std::size_t v = 0; v < found.size(); ++v) {
        if (v < 6 * 36) {
            EXPECT_EQ(found[v], expected[v]) << v;
        } else {
            EXPECT_NEAR(found[v], expected[v], 1e-8) << v;
        }
    }
}

TEST(LinearSolverPairMultigrid, SameResultOnAnyNumberOfThreads) {
    const LinearSolverOptions options{LinearSolverMethod::pair_multigrid, 1e-10, 0};
    const auto parallel = solved_variables(pair_seams(14, options));
    const tbb::global_control one_thread{tbb::global_control::max_allowed_parallelism, 1};
    EXPECT_EQ(solved_variables(pair_seams(14, options)), parallel);
}

// A loose tolerance stops a solve short of the minimiser; the kept system
// solved again at the tight one reaches it.
TEST(LinearSolverPairMultigrid, ToleranceSetBetweenSolves) {
    const auto expected =
        solved_variables(pair_seams(6, {LinearSolverMethod::cholesky, 1e-12, 0}));
    auto solver = pair_seams(6, {LinearSolverMethod::pair_multigrid, 1e-12, 0, true});
    const auto largest_error = [&] {
        double error = 0.;
        for (index_t v = 0; v < solver.nb_variables(); ++v)
            error = std::max(error, std::fabs(solver.variable(v) - expected[v]));
        return error;
    };
    solver.set_tolerance(1e-2);
    solver.solve();
    EXPECT_GT(largest_error(), 1e-6);
    solver.set_tolerance(1e-12);
    solver.solve();
    EXPECT_LT(largest_error(), 1e-8);
    EXPECT_THROW(solver.set_tolerance(0.), OpenOstraException);
}

// A kept system solved again with pulls added, their values and weights
// changed and other starting values gives each time the minimiser of the
// rows and the pulls; the rows, their right-hand sides and the locks cannot
// change until create_system.
class LinearSolverKeptSystemTest : public testing::TestWithParam<LinearSolverMethod> {};

TEST_P(LinearSolverKeptSystemTest, SolvesAgainWithNewPulls) {
    std::mt19937 random{11};
    std::uniform_real_distribution<double> value{-1., 1.};
    const index_t nb_variables = 10, nb_rows = 24;
    const double locked_value = -2.;
    // A locked pair, as the pair multigrid wants: variables 4 and 5. The
    // free variables' rows, then one row per pull on variables 0 to 3.
    Eigen::MatrixXd free_part = Eigen::MatrixXd::Zero(nb_rows + 4, nb_variables - 2);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(nb_rows + 4);
    LinearSolver solver{nb_variables, {GetParam(), 1e-12, 0, true}};
    solver.create_system(nb_rows);
    for (index_t r = 0; r < nb_rows; ++r) {
        for (index_t c = 0; c < nb_variables; ++c) {
            if (random() % 2 != 0) continue;
            const double coefficient = value(random);
            solver.add_coefficient({r, c, coefficient});
            if (c == 4 || c == 5) {
                rhs[r] -= coefficient * locked_value;
            } else {
                free_part(r, c < 4 ? c : c - 2) = coefficient;
            }
        }
        const double row_rhs = value(random);
        solver.add_rhs(r, row_rhs);
        rhs[r] += row_rhs;
    }
    for (const index_t v : {4, 5}) {
        solver.set_variable(v, locked_value);
        solver.lock_variable(v);
    }
    // Per step, the pulls' weights on variables 0 to 3 (0: none).
    for (const auto& weights :
         {std::array<double, 4>{0, 0, 0, 0}, std::array<double, 4>{3., 0, 0.5, 2.},
          std::array<double, 4>{3., 0, 0.5, 2.}, std::array<double, 4>{3., 1., 0, 2.}}) {
        for (index_t v = 0; v < 4; ++v) {
            const double pulled = 2. * value(random);
            solver.set_pull(v, weights[v], pulled);
            free_part(nb_rows + v, v) = weights[v];
            rhs[nb_rows + v] = pulled;
        }
        solver.set_variable(7, value(random));
        solver.solve();
        EXPECT_EQ(solver.nb_rows(), nb_rows);
        const Eigen::VectorXd expected = free_part.colPivHouseholderQr().solve(rhs);
        for (index_t c = 0, f = 0; c < nb_variables; ++c) {
            if (c == 4 || c == 5) continue;
            EXPECT_NEAR(solver.variable(c), expected[f++], 1e-7) << c;
        }
    }
    EXPECT_THROW(solver.add_coefficient({0, 0, 1.}), OpenOstraException);
    EXPECT_THROW(solver.add_rhs(0, 1.), OpenOstraException);
    EXPECT_THROW(solver.set_variable(4, 1.), OpenOstraException);
    EXPECT_THROW(solver.lock_variable(0), OpenOstraException);
    EXPECT_THROW(solver.set_pull(nb_variables, 1., 0.), OpenOstraException);
    // New rows drop the pulls.
    solver.create_system(1);
    solver.add_coefficient({0, 0, 1.});
    solver.add_rhs(0, 3.);
    solver.solve();
    EXPECT_NEAR(solver.variable(0), 3., 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Methods, LinearSolverKeptSystemTest,
                         testing::Values(LinearSolverMethod::conjugate_gradient,
                                         LinearSolverMethod::cholesky,
                                         LinearSolverMethod::pair_multigrid));

TEST(LinearSolverPairMultigrid, HalfLockedPairThrows) {
    LinearSolver solver{4, {LinearSolverMethod::pair_multigrid, 1e-10, 0}};
    solver.create_system(2);
    solver.add_coefficient({0, 0, 1.});
    solver.add_coefficient({1, 2, 1.});
    solver.add_rhs(1, 1.);
    solver.lock_variable(3);
    EXPECT_THROW(solver.solve(), OpenOstraException);
}

}  // namespace
}  // namespace ostra
