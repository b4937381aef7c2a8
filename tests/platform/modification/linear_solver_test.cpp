/*
 * Checks the linear solver, for each solving method, against a dense Eigen least-squares reference
 * on a random system with locked variables. It also covers rank-deficient and homogeneous systems,
 * out-of-range coefficients and concurrent setting of starting values.
 */
#include "platform/modification/linear_solver.h"

#include <random>
#include <thread>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

class LinearSolverTest : public testing::TestWithParam<LinearSolverMethod> {
protected:
    // Every instance uses its parameterized method with the same remaining option values.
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
    for (index_t r = 0; r < nb_rows; ++r) {
        for (index_t c = 0; c < nb_variables; ++c) {
            // Skips about two thirds of the entries, leaving a sparse random matrix.
            if (random() % 3 != 0) continue;
            // Split in two entries: coefficients of one row and column add up.
            const double a = value(random), b = value(random);
            solver.add_coefficient({r, c, a});
            solver.add_coefficient({r, c, b});
            // The reference stores the sum, so the test passes only if the solver adds up repeated
            // coefficients of one cell.
            dense(r, c) = a + b;
        }
        rhs[r] = value(random);
        solver.add_rhs(r, rhs[r]);
    }
    for (const auto v : locked) {
        // The value is set before locking, and the reference assumes each locked variable keeps
        // exactly 0.5.
        solver.set_variable(v, 0.5);
        solver.lock_variable(v);
    }
    solver.solve();

    Eigen::MatrixXd free_part(nb_rows, nb_variables - locked.size());
    Eigen::VectorXd free_rhs = rhs;
    for (index_t c = 0, f = 0; c < nb_variables; ++c) {
        if (c == locked[0] || c == locked[1]) {
            // A locked column contributes a known amount, so it moves to the right-hand side:
            // free_rhs loses 0.5 times that column.
            free_rhs -= dense.col(c) * 0.5;
        } else {
            free_part.col(f++) = dense.col(c);
        }
    }
    // With 30 rows and 10 free columns, the QR solve gives the least-squares solution the solver
    // must match within 1e-7.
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
    // Row 1 is created but gets no coefficients.
    solver.create_system(2);
    solver.add_coefficient({0, 0, 1.});
    solver.add_coefficient({0, 1, -1.});
    solver.add_rhs(0, 1.);
    solver.set_variable(0, 3.);
    solver.set_variable(1, 3.);
    solver.set_variable(2, -4.);
    solver.solve();
    EXPECT_NEAR(solver.variable(0) - solver.variable(1), 1., 1e-9);
    // From x0 = x1 = 3, the closest point with x0 − x1 = 1 is x0 = 3.5, x1 = 2.5, whose sum stays
    // 6.
    EXPECT_NEAR(solver.variable(0) + solver.variable(1), 6., 1e-6);
    EXPECT_NEAR(solver.variable(2), -4., 1e-9);
}

TEST_P(LinearSolverTest, HomogeneousSystemWithoutLocksStaysFinite) {
    LinearSolver solver{4, options()};
    solver.create_system(3);
    for (index_t r = 0; r < 3; ++r) {
        // Rows x_r − x_{r+1} = 0 with zero right-hand sides and no starting values set; every
        // variable must come out exactly zero.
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
    // Row 1 is past the single row and column 2 is past the two variables, so each call must
    // throw.
    EXPECT_THROW(solver.add_coefficient({1, 0, 1.}), OpenOstraException);
    EXPECT_THROW(solver.add_coefficient({0, 2, 1.}), OpenOstraException);
}

TEST(LinearSolver, ConcurrentStartingValues) {
    const index_t size = 100000;
    LinearSolver solver{size};
    std::vector<std::thread> threads;
    for (index_t t = 0; t < 4; ++t) {
        threads.emplace_back([&solver, t] {
            // Thread t writes the indices congruent to t modulo 4, so the four threads write
            // disjoint variables, each i set to i.
            for (index_t i = t; i < size; i += 4) solver.set_variable(i, i);
        });
    }
    for (auto& thread : threads) thread.join();
    for (index_t i = 0; i < size; ++i) ASSERT_EQ(solver.variable(i), i);
}

}  // namespace
}  // namespace ostra
