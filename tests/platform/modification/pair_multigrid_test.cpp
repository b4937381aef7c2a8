#include "platform/modification/pair_multigrid.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace ostra::detail {
namespace {

// The normal equations of seams z(b) = Q(b) Q(a)ᵀ z(a) along the edges of a
// side³ grid graph, Q(v) a random rotation or reflection per vertex: the
// couplings agree around every cycle, so the low-energy vectors are
// z(v) = Q(v) c, which turn from vertex to vertex. A small multiple of the
// identity makes the system definite.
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
    std::vector<Eigen::Matrix2d> diagonal(nb_vertices,
                                          1e-6 * Eigen::Matrix2d::Identity());
    std::vector<std::vector<std::pair<index_t, Eigen::Matrix2d>>> couplings(nb_vertices);
    const auto add_edge = [&](index_t a, index_t b) {
        // |Q(a)ᵀ z(a) − Q(b)ᵀ z(b)|²
        diagonal[a] += Eigen::Matrix2d::Identity();
        diagonal[b] += Eigen::Matrix2d::Identity();
        const Eigen::Matrix2d block = -frames[a] * frames[b].transpose();
        couplings[a].emplace_back(b, block);
        couplings[b].emplace_back(a, block.transpose());
    };
    for (index_t v = 0; v < nb_vertices; ++v) {
        const index_t i = v % side, j = (v / side) % side, k = v / (side * side);
        if (i + 1 < side) add_edge(v, v + 1);
        if (j + 1 < side) add_edge(v, v + side);
        if (k + 1 < side) add_edge(v, v + side * side);
    }
    SparseRows matrix;
    matrix.nb_columns = 2 * nb_vertices;
    for (index_t v = 0; v < nb_vertices; ++v) {
        std::sort(couplings[v].begin(), couplings[v].end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        couplings[v].emplace_back(v, diagonal[v]);
        std::sort(couplings[v].begin(), couplings[v].end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        for (index_t r = 0; r < 2; ++r) {
            for (const auto& [column, block] : couplings[v]) {
                for (index_t c = 0; c < 2; ++c) {
                    matrix.columns.push_back(2 * column + c);
                    matrix.values.push_back(block(r, c));
                }
            }
            matrix.offsets.push_back(matrix.columns.size());
        }
    }
    return matrix;
}

Eigen::VectorXd product(const SparseRows& matrix, const Eigen::VectorXd& x) {
    Eigen::VectorXd result = Eigen::VectorXd::Zero(matrix.nb_rows());
    for (index_t row = 0; row < matrix.nb_rows(); ++row) {
        for (auto k = matrix.offsets[row]; k < matrix.offsets[row + 1]; ++k)
            result[row] += matrix.values[k] * x[matrix.columns[k]];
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
    const auto matrix = consistent_seams(16);
    const PairMultigrid multigrid{matrix};
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(matrix.nb_rows());
    rhs[0] = 1.;
    rhs[matrix.nb_rows() - 1] = -1.;
    Eigen::VectorXd solution;
    EXPECT_LT(solve(multigrid, rhs, 1e-8, solution), 50);
    EXPECT_LT((product(matrix, solution) - rhs).norm(), 1e-7 * rhs.norm());
}

}  // namespace
}  // namespace ostra::detail
