#include "platform/solvers/pair_multigrid.h"

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ostra::detail {
namespace {

// Seams Q(a)ᵀ z(a) = Q(b)ᵀ z(b) along the edges of a side³ grid graph, Q(v)
// a random rotation or reflection per vertex: the couplings agree around
// every cycle, so the low-energy vectors are z(v) = Q(v) c, which turn from
// vertex to vertex. Rows 10⁻³ z(v) = 0 make the system definite.
SparseRows consistent_seams(index_t side) {
    std::mt19937 random{23};
    std::uniform_real_distribution<double> angle{-3.1, 3.1};
    const index_t nb_vertices = side * side * side;
    std::vector<Eigen::Matrix2d> frames(nb_vertices);
    for (auto& frame : frames) {
        const double theta = angle(random);
        const double flip = random() % 2 == 0 ? 1. : -1.;
        frame << std::cos(theta), -flip * std::sin(theta), std::sin(theta),
            flip * std::cos(theta);
    }
    SparseRows rows;
    rows.nb_columns = 2 * nb_vertices;
    // Two rows at_a z(a) + at_b z(b) = 0, a < b.
    const auto add_rows = [&](index_t a, const Eigen::Matrix2d& at_a, index_t b,
                              const Eigen::Matrix2d& at_b) {
        for (index_t r = 0; r < 2; ++r) {
            for (const auto& [vertex, block] : {std::pair{a, at_a}, std::pair{b, at_b}}) {
                for (index_t c = 0; c < 2; ++c) {
                    rows.columns.push_back(2 * vertex + c);
                    rows.values.push_back(block(r, c));
                }
            }
            rows.offsets.push_back(rows.columns.size());
        }
    };
    for (index_t v = 0; v < nb_vertices; ++v) {
        const index_t i = v % side, j = (v / side) % side, k = v / (side * side);
        for (const auto& [step, inside] :
             {std::pair{index_t{1}, i + 1 < side}, std::pair{side, j + 1 < side},
              std::pair{side * side, k + 1 < side}}) {
            if (inside) {
                add_rows(v, frames[v].transpose(), v + step,
                         -frames[v + step].transpose());
            }
        }
        const Eigen::Matrix2d small = 1e-3 * Eigen::Matrix2d::Identity();
        for (index_t r = 0; r < 2; ++r) {
            rows.columns.push_back(2 * v + r);
            rows.values.push_back(small(r, r));
            rows.offsets.push_back(rows.columns.size());
        }
    }
    return rows;
}

// AᵀA x.
Eigen::VectorXd product(const SparseRows& rows, const Eigen::VectorXd& x) {
    Eigen::VectorXd image = Eigen::VectorXd::Zero(rows.nb_rows());
    for (index_t row = 0; row < rows.nb_rows(); ++row) {
        for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k)
            image[row] += rows.values[k] * x[rows.columns[k]];
    }
    Eigen::VectorXd result = Eigen::VectorXd::Zero(x.size());
    for (index_t row = 0; row < rows.nb_rows(); ++row) {
        for (auto k = rows.offsets[row]; k < rows.offsets[row + 1]; ++k)
            result[rows.columns[k]] += rows.values[k] * image[row];
    }
    return result;
}

// Conjugate gradients preconditioned by the cycle, from zero, until the
// residual is below `tolerance` relative to the right-hand side's; returns
// the iteration count.
int solve(const PairMultigrid& multigrid, const Eigen::VectorXd& rhs, double tolerance,
          Eigen::VectorXd& x) {
    x = Eigen::VectorXd::Zero(rhs.size());
    Eigen::VectorXd residual = rhs, preconditioned, direction, image;
    multigrid.precondition(residual, preconditioned);
    direction = preconditioned;
    double rho = residual.dot(preconditioned);
    int iterations = 0;
    while (residual.norm() > tolerance * rhs.norm() && iterations < 1000) {
        multigrid.multiply(direction, image);
        const double step = rho / direction.dot(image);
        x += step * direction;
        residual -= step * image;
        multigrid.precondition(residual, preconditioned);
        const double next_rho = residual.dot(preconditioned);
        direction = preconditioned + (next_rho / rho) * direction;
        rho = next_rho;
        ++iterations;
    }
    return iterations;
}

// 30 iterations; a multigrid whose coarse levels lost the turning
// low-energy vectors (all transports the identity) needs over 150.
TEST(PairMultigrid, ConvergesFastWhereTheCouplingsTurn) {
    const auto rows = consistent_seams(16);
    const PairMultigrid multigrid{rows};
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(rows.nb_columns);
    rhs[0] = 1.;
    rhs[rows.nb_columns - 1] = -1.;
    Eigen::VectorXd solution;
    EXPECT_LT(solve(multigrid, rhs, 1e-8, solution), 50);
    EXPECT_LT((product(rows, solution) - rhs).norm(), 1e-7 * rhs.norm());
}

// A diagonal shift gives the levels that rows adding it would: the same
// products and cycles to the last bit, also after another shift was given
// before it.
TEST(PairMultigrid, ShiftedDiagonalMatchesRowsAddingIt) {
    const auto rows = consistent_seams(8);
    auto pulled = rows;
    Eigen::VectorXd shift(rows.nb_columns);
    for (index_t v = 0; v < rows.nb_columns; ++v) {
        const double weight = 0.5 + 0.01 * (v % 7);
        pulled.columns.push_back(v);
        pulled.values.push_back(weight);
        pulled.offsets.push_back(pulled.columns.size());
        shift[v] = weight * weight;
    }
    const PairMultigrid expected{pulled};
    PairMultigrid shifted{rows};
    shifted.shift_diagonal(Eigen::VectorXd::Constant(rows.nb_columns, 4.));
    shifted.shift_diagonal(shift);
    ASSERT_EQ(shifted.level_sizes(), expected.level_sizes());
    Eigen::VectorXd x(rows.nb_columns);
    for (index_t v = 0; v < rows.nb_columns; ++v) x[v] = std::sin(v + 1.);
    Eigen::VectorXd found, wanted;
    shifted.multiply(x, found);
    expected.multiply(x, wanted);
    EXPECT_EQ(found, wanted);
    shifted.precondition(x, found);
    expected.precondition(x, wanted);
    EXPECT_EQ(found, wanted);
}

// Seams e^(iθ) z(a) = z(b) or conj(z(b)) along a chain, random θ and
// flips: each coupling of AᵀA is exactly a scaled rotation or reflection
// (kept as two numbers and its kind); with rows of random 2×2 blocks added
// at one end, couplings are general. Products match AᵀA x either way.
TEST(PairMultigrid, ProductsMatchTheRowsWithTurnedAndGeneralCouplings) {
    std::mt19937 random{5};
    std::uniform_real_distribution<double> value{-3., 3.};
    const index_t nb_nodes = 200;
    SparseRows rows;
    rows.nb_columns = 2 * nb_nodes;
    const auto add_row = [&](std::vector<std::pair<index_t, double>> entries) {
        for (const auto& [column, coefficient] : entries) {
            rows.columns.push_back(column);
            rows.values.push_back(coefficient);
        }
        rows.offsets.push_back(rows.columns.size());
    };
    for (index_t a = 0; a + 1 < nb_nodes; ++a) {
        const double theta = value(random), flip = random() % 2 == 0 ? 1. : -1.;
        const index_t za = 2 * a, zb = 2 * (a + 1);
        add_row({{za, std::cos(theta)}, {za + 1, -std::sin(theta)}, {zb, -1.}});
        add_row({{za, std::sin(theta)}, {za + 1, std::cos(theta)}, {zb + 1, -flip}});
    }
    add_row({{0, 1.}});
    add_row({{1, 1.}});
    Eigen::VectorXd x(rows.nb_columns);
    for (index_t v = 0; v < rows.nb_columns; ++v) x[v] = std::sin(v + 1.);
    Eigen::VectorXd found;
    for (const bool general : {false, true}) {
        if (general) {
            for (index_t r = 0; r < 2; ++r) {
                add_row({{2, value(random)},
                         {3, value(random)},
                         {4, value(random)},
                         {5, value(random)}});
            }
        }
        const PairMultigrid multigrid{rows};
        multigrid.multiply(x, found);
        EXPECT_LT((found - product(rows, x)).norm(), 1e-12 * x.norm()) << general;
    }
}

}  // namespace
}  // namespace ostra::detail
