/*
 * Solves a sparse symmetric system by Jacobi-preconditioned conjugate gradients. The helpers split
 * every loop into fixed chunks for TBB: `dot` reduces in a fixed order, `multiply` forms
 * matrix-vector products row by row, and `for_each_index` runs per-entry updates.
 * `inverse_diagonal` builds the preconditioner once. Each iteration then runs one product, two dot
 * products and two update passes. The solution vector is overwritten, starting from zero.
 */
#include "platform/modification/conjugate_gradient.h"

#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

namespace ostra::detail {
namespace {

using RowMatrix = RowMajorView;

// Large enough chunks that a task outweighs its scheduling, fixed so that the
// deterministic reductions always cut the same way.
constexpr Eigen::Index grain = 4096;

// Each chunk of at most 4096 entries is summed by Eigen. parallel_deterministic_reduce then
// combines the partial sums in the same tree for any thread count, so repeated runs give identical
// bits.
double dot(const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
    return tbb::parallel_deterministic_reduce(
        tbb::blocked_range<Eigen::Index>(0, a.size(), grain), 0.,
        [&](const tbb::blocked_range<Eigen::Index>& range, double sum) {
            return sum + a.segment(range.begin(), range.size())
                             .dot(b.segment(range.begin(), range.size()));
        },
        std::plus<>{});
}

// Each row is written by exactly one task, so no locking is needed. `result` must already hold
// `matrix.rows()` entries.
void multiply(const RowMatrix& matrix, const Eigen::VectorXd& x, Eigen::VectorXd& result) {
    tbb::parallel_for(tbb::blocked_range<Eigen::Index>(0, matrix.rows(), grain),
                      [&](const tbb::blocked_range<Eigen::Index>& range) {
                          for (auto row = range.begin(); row != range.end(); ++row) {
                              double sum = 0;
                              for (RowMatrix::InnerIterator it(matrix, row); it; ++it) {
                                  sum += it.value() * x[it.index()];
                              }
                              result[row] = sum;
                          }
                      });
}

// y = a * x + y, elementwise in parallel.
template <typename Operation>
void for_each_index(Eigen::Index size, const Operation& operation) {
    tbb::parallel_for(tbb::blocked_range<Eigen::Index>(0, size, grain),
                      [&](const tbb::blocked_range<Eigen::Index>& range) {
                          for (auto i = range.begin(); i != range.end(); ++i) operation(i);
                      });
}

// Rows with no diagonal entry, or a non-positive one, keep a weight of 1 instead of dividing by
// zero. A diagonal of 4 gives 0.25.
Eigen::VectorXd inverse_diagonal(const RowMatrix& matrix) {
    Eigen::VectorXd inverse = Eigen::VectorXd::Ones(matrix.rows());
    for_each_index(matrix.rows(), [&](Eigen::Index row) {
        for (RowMatrix::InnerIterator it(matrix, row); it; ++it) {
            if (it.index() == row && it.value() > 0) inverse[row] = 1. / it.value();
        }
    });
    return inverse;
}

}  // namespace

ConjugateGradientResult solve_conjugate_gradient(const RowMatrix& matrix,
                                                 const Eigen::VectorXd& rhs, double tolerance,
                                                 index_t max_iterations,
                                                 Eigen::VectorXd& solution) {
    const auto size = rhs.size();
    // Any value passed in is discarded.
    solution = Eigen::VectorXd::Zero(size);
    const double rhs_norm = std::sqrt(dot(rhs, rhs));
    // For a zero right-hand side, zero is the exact solution. This returns zero iterations and a
    // relative residual of 0, and avoids dividing by `rhs_norm` below.
    if (rhs_norm == 0) return {};
    const auto preconditioner = inverse_diagonal(matrix);
    Eigen::VectorXd residual = rhs;
    Eigen::VectorXd preconditioned = preconditioner.cwiseProduct(residual);
    Eigen::VectorXd direction = preconditioned;
    Eigen::VectorXd product(size);
    double alignment = dot(residual, preconditioned);
    // The stopping test is relative: a tolerance of 1e-6 with a right-hand side of norm 10 stops
    // once the residual norm is at most 1e-5.
    const double threshold = tolerance * rhs_norm;
    ConjugateGradientResult result;
    double residual_norm = rhs_norm;
    while (result.iterations < max_iterations && residual_norm > threshold) {
        multiply(matrix, direction, product);
        const double curvature = dot(direction, product);
        // Zero curvature: the direction lies in the kernel, nothing left to gain.
        if (!(curvature > 0)) break;
        // Step length along the direction: (r·z) / (p·Ap).
        const double step = alignment / curvature;
        for_each_index(size, [&](Eigen::Index i) {
            solution[i] += step * direction[i];
            residual[i] -= step * product[i];
            // Each entry of `preconditioned` depends only on the same entry of `residual`, so it
            // is updated in the same pass.
            preconditioned[i] = preconditioner[i] * residual[i];
        });
        const double next_alignment = dot(residual, preconditioned);
        // The factor keeping the new direction conjugate to the previous ones: new r·z over old
        // r·z.
        const double ratio = next_alignment / alignment;
        alignment = next_alignment;
        for_each_index(size, [&](Eigen::Index i) {
            direction[i] = preconditioned[i] + ratio * direction[i];
        });
        // The unpreconditioned residual norm is tested here, so the stop matches the reported
        // `relative_residual`.
        residual_norm = std::sqrt(dot(residual, residual));
        ++result.iterations;
    }
    // After an early break or `max_iterations`, this can exceed the tolerance; callers must check
    // it.
    result.relative_residual = residual_norm / rhs_norm;
    return result;
}

}  // namespace ostra::detail
