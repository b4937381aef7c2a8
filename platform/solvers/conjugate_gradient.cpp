/*
 * Implements preconditioned conjugate gradients on operators given as callbacks, plus a
 * Jacobi-preconditioned form for a stored sparse matrix with an optional diagonal shift, which
 * wraps the matrix product and the inverse diagonal into those callbacks. The general solver
 * starts from zero and updates the solution, residual, preconditioned residual and search
 * direction in place. It stops after max_iterations, once the residual norm reaches tolerance
 * times the right-hand side's norm, or when the curvature is not positive. Every dot product goes
 * through one deterministic reduction with a fixed grain, so the sums do not depend on the thread
 * count.
 */
#include "platform/solvers/conjugate_gradient.h"

#include <cmath>

#include "platform/core/basic/parallel.h"

namespace ostra::detail {
namespace {

// Large enough chunks that a task outweighs its scheduling, fixed so that the
// deterministic reductions always cut the same way.
constexpr Eigen::Index grain = 4096;

// Each chunk of `grain` entries adds its partial dot product to the running sum, and the chunks
// are combined with plus in a fixed order.
double dot(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
    return ostra::parallel_deterministic_reduce(
        tbb::blocked_range<Eigen::Index>(0, a.size(), grain), 0.,
        [&](const tbb::blocked_range<Eigen::Index>& range, double sum) {
            return sum + a.segment(range.begin(), range.size())
                             .dot(b.segment(range.begin(), range.size()));
        },
        std::plus<>{});
}

// Calls operation(i) for every index below size, in parallel.
template <typename Operation>
void for_each_index(Eigen::Index size, const Operation& operation) {
    ostra::parallel_for(tbb::blocked_range<Eigen::Index>(0, size, grain),
                        [&](const tbb::blocked_range<Eigen::Index>& range) {
                            for (auto i = range.begin(); i != range.end(); ++i)
                                operation(i);
                        });
}

// 1 / (the matrix's diagonal + shift), 1 where that is not positive.
Eigen::VectorXd inverse_diagonal(const SparseRows& matrix, const Eigen::VectorXd& shift) {
    auto diagonal = detail::diagonal(matrix);
    Eigen::VectorXd inverse(matrix.nb_rows());
    for_each_index(inverse.size(), [&](Eigen::Index row) {
        const double value =
            shift.size() == 0 ? diagonal[row] : shift[row] + diagonal[row];
        // A zero row with no shift would divide by zero: it gets 1 instead, which leaves that
        // component of the residual unscaled.
        inverse[row] = value > 0 ? 1. / value : 1.;
    });
    return inverse;
}

}  // namespace

ConjugateGradientResult solve_conjugate_gradient(const SparseRows& matrix,
                                                 const Eigen::VectorXd& shift,
                                                 const Eigen::VectorXd& rhs,
                                                 double tolerance, index_t max_iterations,
                                                 Eigen::VectorXd& solution) {
    const auto inverse = inverse_diagonal(matrix, shift);
    return solve_conjugate_gradient(
        [&](const Eigen::VectorXd& x, Eigen::VectorXd& result) {
            // The product fills `result` first, then the shift is added entry by entry, so the
            // operator is matrix plus diag(shift).
            multiply(matrix, x.data(), result.data());
            if (shift.size() != 0) {
                for_each_index(x.size(),
                               [&](Eigen::Index i) { result[i] += shift[i] * x[i]; });
            }
        },
        [&](const Eigen::VectorXd& x, Eigen::VectorXd& result) {
            for_each_index(x.size(),
                           [&](Eigen::Index i) { result[i] = inverse[i] * x[i]; });
        },
        rhs, tolerance, max_iterations, solution);
}

ConjugateGradientResult solve_conjugate_gradient(const LinearOperator& matrix,
                                                 const LinearOperator& preconditioner,
                                                 const Eigen::VectorXd& rhs,
                                                 double tolerance, index_t max_iterations,
                                                 Eigen::VectorXd& solution) {
    const auto size = rhs.size();
    solution = Eigen::VectorXd::Zero(size);
    const double rhs_norm = std::sqrt(dot(rhs, rhs));
    // A zero right-hand side returns a zero solution with 0 iterations and relative residual 0,
    // and never divides by a zero norm.
    if (rhs_norm == 0) return {};
    Eigen::VectorXd residual = rhs;
    Eigen::VectorXd preconditioned(size);
    preconditioner(residual, preconditioned);
    Eigen::VectorXd direction = preconditioned;
    Eigen::VectorXd product(size);
    // Residual times preconditioned residual; it gives the step length now and the direction
    // update ratio after each step.
    double alignment = dot(residual, preconditioned);
    // For example, tolerance 1e-6 with a right-hand side of norm 2 stops once the residual norm is
    // at most 2e-6.
    const double threshold = tolerance * rhs_norm;
    ConjugateGradientResult result;
    double residual_norm = rhs_norm;
    while (result.iterations < max_iterations && residual_norm > threshold) {
        matrix(direction, product);
        const double curvature = dot(direction, product);
        // Zero curvature: the direction lies in the kernel, nothing left to gain.
        if (!(curvature > 0)) break;
        const double step = alignment / curvature;
        for_each_index(size, [&](Eigen::Index i) {
            solution[i] += step * direction[i];
            // The residual follows the recurrence through `product` instead of being recomputed as
            // rhs minus matrix times solution, which saves one operator call per iteration.
            residual[i] -= step * product[i];
        });
        preconditioner(residual, preconditioned);
        const double next_alignment = dot(residual, preconditioned);
        // The new alignment over the old one weighs the previous direction, keeping the next
        // direction conjugate to it.
        const double ratio = next_alignment / alignment;
        alignment = next_alignment;
        for_each_index(size, [&](Eigen::Index i) {
            direction[i] = preconditioned[i] + ratio * direction[i];
        });
        residual_norm = std::sqrt(dot(residual, residual));
        ++result.iterations;
    }
    // The stopping test uses the recurrence residual, so this ratio is reported relative to the
    // right-hand side's norm.
    result.relative_residual = residual_norm / rhs_norm;
    return result;
}

}  // namespace ostra::detail
