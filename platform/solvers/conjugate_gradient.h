#pragma once

#include <functional>

#include <Eigen/Core>

#include "platform/core/basic/common.h"
#include "platform/solvers/sparse_rows.h"

namespace ostra::detail {

struct ConjugateGradientResult {
    index_t iterations{0};
    // Final residual norm relative to the right-hand side's.
    double relative_residual{0};
};

// result = M · x for a symmetric operator M; `result` has the size of x.
using LinearOperator =
    std::function<void(const Eigen::VectorXd& x, Eigen::VectorXd& result)>;

// Preconditioned conjugate gradients on a symmetric positive semi-definite
// operator, started from zero; the preconditioner must be symmetric positive
// definite on the operator's range. Vector updates and dot products run in
// parallel; the dot products are reduced in a fixed order, so results do not
// depend on the thread count as long as the operators' do not. On a singular
// but consistent system the iterates stay in the range: the result is the
// minimum-norm solution (for preconditioners that keep the range).
ConjugateGradientResult solve_conjugate_gradient(const LinearOperator& matrix,
                                                 const LinearOperator& preconditioner,
                                                 const Eigen::VectorXd& rhs,
                                                 double tolerance, index_t max_iterations,
                                                 Eigen::VectorXd& solution);

// Jacobi-preconditioned conjugate gradients on a matrix stored with both
// triangles, plus `shift` on its diagonal (empty: none).
ConjugateGradientResult solve_conjugate_gradient(const SparseRows& matrix,
                                                 const Eigen::VectorXd& shift,
                                                 const Eigen::VectorXd& rhs,
                                                 double tolerance, index_t max_iterations,
                                                 Eigen::VectorXd& solution);
inline ConjugateGradientResult solve_conjugate_gradient(const SparseRows& matrix,
                                                        const Eigen::VectorXd& rhs,
                                                        double tolerance,
                                                        index_t max_iterations,
                                                        Eigen::VectorXd& solution) {
    return solve_conjugate_gradient(matrix, Eigen::VectorXd{}, rhs, tolerance,
                                    max_iterations, solution);
}

}  // namespace ostra::detail
