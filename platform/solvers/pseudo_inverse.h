/*
 * Inverts a symmetric positive semi-definite matrix through its LDLT factorization when every
 * pivot clears 1e-10 of the largest. Otherwise it uses the eigendecomposition, inverting only
 * eigenvalues above that relative threshold and leaving the rest at zero.
 */
#pragma once

#include <Eigen/Dense>

namespace ostra::detail {

// The pseudo-inverse of a symmetric positive semi-definite matrix: its
// kernel, if any, is left out.
template <typename Matrix>
Matrix pseudo_inverse(const Matrix& matrix) {
    const Eigen::LDLT<Matrix> ldlt{matrix};
    const auto& pivots = ldlt.vectorD();
    const double largest = pivots.cwiseAbs().maxCoeff();
    if (ldlt.info() == Eigen::Success && largest > 0 &&
        pivots.minCoeff() > 1e-10 * largest) {
        return ldlt.solve(Matrix::Identity(matrix.rows(), matrix.cols()));
    }
    const Eigen::SelfAdjointEigenSolver<Matrix> eigen{matrix};
    const auto& values = eigen.eigenvalues();
    const double top = values.cwiseAbs().maxCoeff();
    Eigen::VectorXd inverted = Eigen::VectorXd::Zero(values.size());
    for (Eigen::Index i = 0; i < values.size(); ++i) {
        // Eigenvalues at or below 1e-10 of the largest magnitude, negatives included, count as
        // kernel and stay zero; an all-zero matrix gives the zero matrix.
        if (values[i] > 1e-10 * top) inverted[i] = 1. / values[i];
    }
    return eigen.eigenvectors() * inverted.asDiagonal() *
           eigen.eigenvectors().transpose();
}

}  // namespace ostra::detail
