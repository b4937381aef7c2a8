#pragma once

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include "platform/core/basic/common.h"

namespace ostra::detail {

using RowMajorView = Eigen::Map<const Eigen::SparseMatrix<double, Eigen::RowMajor, int>>;

struct ConjugateGradientResult {
    index_t iterations{0};
    // Final residual norm relative to the right-hand side's.
    double relative_residual{0};
};

// Jacobi-preconditioned conjugate gradients on a symmetric positive
// semi-definite matrix (both triangles stored, row-major), started from
// zero. Products and dot products run in parallel; the dot products are
// reduced in a fixed order, so results do not depend on the thread count.
// On a singular but consistent system the iterates stay in the matrix's
// range: the result is the minimum-norm solution.
ConjugateGradientResult solve_conjugate_gradient(
    const RowMajorView& matrix,
    const Eigen::VectorXd& rhs, double tolerance, index_t max_iterations,
    Eigen::VectorXd& solution);

}  // namespace ostra::detail
