#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

// How LinearSolver::solve() computes its minimiser.
enum class LinearSolverMethod : std::uint8_t {
    // Jacobi-preconditioned conjugate gradients on the normal equations,
    // warm-started from the variables' current values.
    conjugate_gradient,
    // Sparse (simplicial) Cholesky factorisation of the normal equations:
    // exact, but its fill-in makes it far slower than conjugate gradients on
    // the large 3D systems of the frame field (10 to 150 times at 100k
    // variables), so it serves small systems only.
    cholesky,
    // Conjugate gradients on the normal equations preconditioned by an
    // aggregation multigrid over variable pairs (2i, 2i + 1), warm-started
    // like conjugate_gradient: for systems whose rows tie pairs to each other
    // through rotations or reflections, such as the seams of a periodic
    // parameterization, where it needs a small fraction of the Jacobi
    // iterations. The two variables of a pair must be locked together. On a
    // system whose minimiser is not unique it finds a minimiser, not
    // necessarily the one closest to the start.
    pair_multigrid,
};

struct LinearSolverOptions {
    LinearSolverMethod method{LinearSolverMethod::conjugate_gradient};
    // Conjugate gradients stop when the normal-equation residual, relative to
    // its right-hand side, falls below this.
    double tolerance{1e-6};
    // 0: twice the number of free variables, at least 1000.
    index_t max_iterations{0};
    // Whether solve() keeps what the method prepared from the rows (the
    // multigrid's levels, the normal equations or their factorisation) and
    // the rows' share of the right-hand side, so that solving again with
    // other pulls or starting values skips both the assembly and the
    // preparation. The rows themselves go, so their right-hand sides and the
    // locked values are fixed until create_system.
    bool keep_system{false};
};

// Linear least squares with locked variables:
//   minimise sum over rows r of (sum_c a(r, c) x(c) - rhs(r))^2
// over the unlocked variables, the locked ones held at their set values.
//
// Usage: create_system(rows); add_coefficient / add_rhs (coefficients of one
// (row, column) add up); set_variable for starting or fixed values;
// lock_variable; solve(); variable(i). With keep_system, set_pull or
// set_variable (of free variables) then solve() again solves the kept
// system with the new pulls from the new starting values.
//
// When the minimiser is not unique (a variable in no row, rows that leave a
// direction free), solve() returns the minimiser closest to the starting
// values: unconstrained components keep their starting value (0 when never
// set). The result is always finite.
class OPENOSTRA_API LinearSolver {
public:
    struct Coefficient {
        index_t row;
        index_t column;
        double value;
    };

    explicit LinearSolver(index_t nb_variables, LinearSolverOptions options = {});
    ~LinearSolver();
    LinearSolver(LinearSolver&&) noexcept;
    LinearSolver& operator=(LinearSolver&&) noexcept;

    index_t nb_variables() const;
    index_t nb_rows() const;

    // Discards any previous rows and right-hand sides, kept ones included.
    void create_system(index_t nb_rows);
    // Both throw OpenOstraException for a row or column out of range, or
    // when the system is kept from a solve (create_system starts a new one).
    void add_coefficient(const Coefficient& coefficient);
    void add_coefficient(index_t row, index_t column, double value) {
        add_coefficient({row, column, value});
    }
    void add_rhs(index_t row, double value);

    // Safe to call from several threads at once on distinct indices. Throws
    // OpenOstraException for a variable locked in a system kept from a solve.
    void set_variable(index_t index, double value);
    // Throws OpenOstraException when the system is kept from a solve and
    // the variable was free in it.
    void lock_variable(index_t index);
    bool is_variable_locked(index_t index) const;
    double variable(index_t index) const;

    // A pull is a row of its own, weight · x(variable) = value, replacing the
    // variable's previous pull (weight 0: none); pulls on locked variables
    // are constant and do nothing. They stay until create_system. Rows that
    // stay while pulls change, as when pulling toward moving targets, are
    // set up once with keep_system: new values reuse the whole setup, new
    // weights most of it (the pair multigrid keeps its aggregates). Throws
    // OpenOstraException for a variable out of range.
    void set_pull(index_t variable, double weight, double value);

    // The iterative methods' tolerance for the next solves, in place of the
    // options' one: a solve whose result only seeds the next (a pull's
    // target) need not land as close. Throws OpenOstraException unless
    // positive.
    void set_tolerance(double tolerance);

    // Consumes the rows to spare memory: afterwards the variables keep their
    // values and locks, and nb_rows() is 0 until the next create_system
    // (with keep_system, it stays, and so does what solving again needs).
    // Throws
    // OpenOstraException if the factorisation or iteration fails to produce
    // finite values, or if the pair_multigrid method meets a pair with one
    // variable locked and the other free.
    void solve();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ostra
