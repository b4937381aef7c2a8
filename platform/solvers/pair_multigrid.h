#pragma once

#include <memory>
#include <string>

#include <Eigen/Core>

#include "platform/core/basic/export.h"
#include "platform/solvers/sparse_rows.h"

namespace ostra::detail {

// An aggregation multigrid for the normal equations AᵀA of least-squares
// rows whose variables come in pairs (2i, 2i + 1), the nodes, coupled
// through 2×2 blocks each close to a multiple of a rotation or a reflection:
// rows z(b) = R z(a) between points of the plane, such as the seams of a
// periodic parameterization.
//
// Where the couplings agree around cycles, the low-energy vectors are pairs
// carried from node to node by the couplings. Each aggregate's prolongation
// carries its one coarse pair to every member along the aggregate's tree of
// couplings, so those vectors live on the coarse levels too; piecewise
// constant prolongation of the real variables (a Laplacian's) would lose them
// wherever the couplings turn.
//
// precondition() is one symmetric cycle, fit for conjugate gradients; it
// works in vectors of its own, so cycles run one at a time.
// Results do not depend on the number of threads.
class OPENOSTRA_API PairMultigrid {
public:
    // `rows` is A, with an even number of columns; AᵀA is built from it as
    // 2×2 blocks, and A is not needed afterwards.
    explicit PairMultigrid(const SparseRows& rows);
    ~PairMultigrid();
    PairMultigrid(PairMultigrid&&) noexcept;
    PairMultigrid& operator=(PairMultigrid&&) noexcept;

    // Adds shift[v] to diagonal entry v of AᵀA, in place of the shift given
    // before, and updates the coarse levels. Their aggregates stay: they
    // follow the couplings between nodes, which a shift leaves alone.
    void shift_diagonal(const Eigen::VectorXd& shift);

    // product = AᵀA · x.
    void multiply(const Eigen::VectorXd& x, Eigen::VectorXd& product) const;
    void precondition(const Eigen::VectorXd& x, Eigen::VectorXd& result) const;

    // The levels number the nodes their own way (neighbours close together),
    // and the two calls above permute their vectors there and back. An
    // iteration that works in the levels' numbering throughout spares those
    // permutations: to_level and from_level carry its vectors, and the
    // level_ calls take and give vectors numbered so.
    void to_level(const Eigen::VectorXd& x, Eigen::VectorXd& level_x) const;
    void from_level(const Eigen::VectorXd& level_x, Eigen::VectorXd& x) const;
    void level_multiply(const Eigen::VectorXd& x, Eigen::VectorXd& product) const;
    void level_precondition(const Eigen::VectorXd& x, Eigen::VectorXd& result) const;
    // The number of nodes on each level, for logs.
    std::string level_sizes() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra::detail
