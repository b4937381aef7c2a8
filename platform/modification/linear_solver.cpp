/*
 * Solves least-squares systems A x ≈ b over a fixed set of variables through the normal equations,
 * with some variables locked at their current values. Callers call create_system, add coefficients
 * and right-hand sides, set starting values, lock variables and set pulls, then call solve. Impl
 * compresses the coefficients into rows over the free variables and moves the locked columns to
 * the right-hand side. It then solves for a correction from the starting values with one of three
 * NormalEquations back ends: pair multigrid, conjugate gradients on an explicit AᵀA, or a sparse
 * LDLᵀ factorisation. With keep_system, the rows and the prepared back end outlive solve until
 * create_system.
 */
#include "platform/modification/linear_solver.h"

#include <cmath>
#include <numeric>

#include <absl/strings/str_cat.h>
#include <Eigen/SparseCholesky>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/timer.h"
#include "platform/modification/conjugate_gradient.h"
#include "platform/modification/pair_multigrid.h"
#include "platform/modification/sparse_rows.h"

namespace ostra {
namespace {

using detail::SparseRows;

// Every error of the solver goes through here, so each one reaches the caller as an
// OpenOstraPlatformException of the "Modification" module, with its message prefixed by
// "[LinearSolver] ".
[[noreturn]] void fail(const std::string& message) {
    throw OpenOstraPlatformException("Modification",
                                     absl::StrCat("[LinearSolver] ", message));
}

// The rows restricted to the free variables, and the entries of the locked
// ones, which go to the right-hand sides with the locked values at each solve.
struct FreeSystem {
    // Column j here is the j-th entry of free_variables, not the original variable index.
    SparseRows matrix;
    // These keep the original variable index, so each solve can read that locked variable's
    // current value.
    std::vector<LinearSolver::Coefficient> locked_entries;
    // Original indices of the free variables in increasing order: free index i maps back to
    // free_variables[i].
    std::vector<index_t> free_variables;
};

// AᵀA x = rhs for rows A, with what the method prepares from A once.
class NormalEquations {
public:
    NormalEquations() = default;
    NormalEquations(const NormalEquations&) = delete;
    NormalEquations& operator=(const NormalEquations&) = delete;
    virtual ~NormalEquations() = default;
    // Adds shift[i] to diagonal entry i of AᵀA, in place of the last shift.
    virtual void shift_diagonal(const Eigen::VectorXd& shift) = 0;
    // Iterative methods stop at the options' tolerance and iteration count.
    virtual Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                                  const LinearSolverOptions& options) const = 0;
};

// A zero option means a default that grows with the system, for example 1000 iterations for 300
// unknowns and 10000 for 5000.
index_t max_iterations(const LinearSolverOptions& options, Eigen::Index size) {
    return options.max_iterations != 0
               ? options.max_iterations
               : std::max<index_t>(1000, 2 * static_cast<index_t>(size));
}

// The multigrid builds AᵀA as 2×2 blocks straight from the rows.
class MultigridEquations final : public NormalEquations {
public:
    explicit MultigridEquations(const SparseRows& rows)
        : multigrid_(built_multigrid(rows)) {}

    void shift_diagonal(const Eigen::VectorXd& shift) override {
        const Timer timer;
        multigrid_.shift_diagonal(shift);
        Logger::debug("[LinearSolver] Multigrid levels shifted in ", timer.duration());
    }

    Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                          const LinearSolverOptions& options) const override {
        const Timer timer;
        Eigen::VectorXd correction;
        // The correction, not the solution, is returned: the multigrid's finest-level product is
        // the operator and one multigrid cycle the preconditioner.
        const auto result = detail::solve_conjugate_gradient(
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& product) {
                multigrid_.multiply(x, product);
            },
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& preconditioned) {
                multigrid_.precondition(x, preconditioned);
            },
            rhs, options.tolerance, max_iterations(options, rhs.size()), correction);
        Logger::debug("[LinearSolver] Multigrid conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

private:
    static detail::PairMultigrid built_multigrid(const SparseRows& rows) {
        const Timer timer;
        detail::PairMultigrid multigrid{rows};
        Logger::debug("[LinearSolver] Multigrid levels of ", multigrid.level_sizes(),
                      " pairs built in ", timer.duration());
        return multigrid;
    }

    detail::PairMultigrid multigrid_;
};

// Forms AᵀA explicitly once, then runs conjugate gradients on it, adding the pulls' shift on the
// fly when one was given.
class JacobiEquations final : public NormalEquations {
public:
    explicit JacobiEquations(const SparseRows& rows)
        : normal_(built_normal_product(rows)) {}

    // The shift is only stored, and a later call replaces it; nothing is recomputed until solve.
    void shift_diagonal(const Eigen::VectorXd& shift) override { shift_ = shift; }

    Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                          const LinearSolverOptions& options) const override {
        const Timer timer;
        Eigen::VectorXd correction;
        // An empty shift means shift_diagonal never ran; once it has, even with all zeros, the
        // shifted path is taken.
        const auto result = shift_.size() == 0
                                ? detail::solve_conjugate_gradient(
                                      normal_, rhs, options.tolerance,
                                      max_iterations(options, rhs.size()), correction)
                                : solve_shifted(rhs, options, correction);
        Logger::debug("[LinearSolver] Conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

    // It is static and public so that CholeskyEquations builds the same product.
    static SparseRows built_normal_product(const SparseRows& rows) {
        const Timer timer;
        auto normal = detail::normal_product(rows);
        Logger::debug("[LinearSolver] Normal equations of ", normal.nb_rows(),
                      " variables built in ", timer.duration());
        return normal;
    }

private:
    detail::ConjugateGradientResult solve_shifted(const Eigen::VectorXd& rhs,
                                                  const LinearSolverOptions& options,
                                                  Eigen::VectorXd& correction) const {
        // The preconditioner is rebuilt on every solve, as the inverse of AᵀA's diagonal plus the
        // shift.
        Eigen::VectorXd inverse_diagonal = shift_;
        for (index_t row = 0; row < normal_.nb_rows(); ++row) {
            for (auto k = normal_.offsets[row]; k < normal_.offsets[row + 1]; ++k) {
                if (normal_.columns[k] == row) inverse_diagonal[row] += normal_.values[k];
            }
        }
        // A zero or negative diagonal, as for a variable that no row or pull touches, is left
        // unscaled instead of being divided by. Example: shift 4 on a zero diagonal gives 0.25,
        // and both zero give 1.
        for (auto& value : inverse_diagonal) value = value > 0 ? 1. / value : 1.;
        return detail::solve_conjugate_gradient(
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& product) {
                detail::multiply(normal_, x.data(), product.data());
                product += shift_.cwiseProduct(x);
            },
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& preconditioned) {
                preconditioned = inverse_diagonal.cwiseProduct(x);
            },
            rhs, options.tolerance, max_iterations(options, rhs.size()), correction);
    }

    SparseRows normal_;
    Eigen::VectorXd shift_;
};

class CholeskyEquations final : public NormalEquations {
public:
    // The factorisation happens at construction, so a first solve without pulls needs no more
    // work.
    explicit CholeskyEquations(const SparseRows& rows) : matrix_(normal_matrix(rows)) {
        factorise(matrix_);
    }

    void shift_diagonal(const Eigen::VectorXd& shift) override {
        // Copying the unshifted matrix each time makes a new shift replace the previous one
        // instead of adding to it; each call refactorises in full.
        Eigen::SparseMatrix<double> shifted = matrix_;
        for (int row = 0; row < shifted.rows(); ++row)
            shifted.coeffRef(row, row) += shift[row];
        factorise(shifted);
    }

    Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                          const LinearSolverOptions& /*options*/) const override {
        return factorisation_.solve(rhs);
    }

private:
    static Eigen::SparseMatrix<double> normal_matrix(const SparseRows& rows) {
        const auto normal = JacobiEquations::built_normal_product(rows);
        // A tiny diagonal shift keeps the factorisation defined on singular
        // systems; it pulls free directions towards a zero correction.
        double largest = 0;
        for (index_t row = 0; row < normal.nb_rows(); ++row) {
            for (auto k = normal.offsets[row]; k < normal.offsets[row + 1]; ++k) {
                if (normal.columns[k] == row)
                    largest = std::max(largest, normal.values[k]);
            }
        }
        // Example: a largest diagonal of 4e6 gives a shift of 4e-6, and any largest diagonal below
        // 1 gives 1e-12.
        const double shift = 1e-12 * std::max(largest, 1.);
        // The matrix is symmetric: its rows serve as the columns Eigen wants.
        const auto size = static_cast<int>(normal.nb_rows());
        Eigen::SparseMatrix<double> matrix(size, size);
        Eigen::VectorXi counts(size);
        for (int row = 0; row < size; ++row) {
            // The extra entry reserves room for the diagonal shift in rows with no diagonal entry
            // of their own.
            counts[row] =
                static_cast<int>(normal.offsets[row + 1] - normal.offsets[row]) + 1;
        }
        matrix.reserve(counts);
        for (int row = 0; row < size; ++row) {
            // Column `row` is still empty here, because entries of that column are only written in
            // this iteration, so insert is allowed. coeffRef then adds any diagonal entry of AᵀA
            // onto the shift.
            matrix.insert(row, row) = shift;
            for (auto k = normal.offsets[row]; k < normal.offsets[row + 1]; ++k) {
                matrix.coeffRef(static_cast<int>(normal.columns[k]), row) +=
                    normal.values[k];
            }
        }
        return matrix;
    }

    void factorise(const Eigen::SparseMatrix<double>& matrix) {
        factorisation_.compute(matrix);
        // The failure is thrown here rather than left to surface as garbage at solve time.
        if (factorisation_.info() != Eigen::Success) fail("the factorisation failed");
    }

    Eigen::SparseMatrix<double> matrix_;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> factorisation_;
};

// The multigrid treats free indices 2i and 2i + 1 as one node, so both variables of a pair (2k, 2k
// + 1) must be free together. Example: {0, 1, 4, 5} passes, while {0, 1, 3} fails at 3 for being
// odd, and {2, 4} fails because 4 is not 3.
void check_pairs(const std::vector<index_t>& free_variables) {
    for (std::size_t i = 0; i < free_variables.size(); i += 2) {
        if (free_variables[i] % 2 != 0 || i + 1 == free_variables.size() ||
            free_variables[i + 1] != free_variables[i] + 1) {
            fail(absl::StrCat("variable ", free_variables[i],
                              " is free while the other of its pair is locked"));
        }
    }
}

// Every method other than pair_multigrid and cholesky, conjugate_gradient included, falls through
// to JacobiEquations.
std::unique_ptr<NormalEquations> prepared_equations(const FreeSystem& system,
                                                    LinearSolverMethod method) {
    switch (method) {
        case LinearSolverMethod::pair_multigrid:
            check_pairs(system.free_variables);
            return std::make_unique<MultigridEquations>(system.matrix);
        case LinearSolverMethod::cholesky:
            return std::make_unique<CholeskyEquations>(system.matrix);
        case LinearSolverMethod::conjugate_gradient:
            break;
    }
    return std::make_unique<JacobiEquations>(system.matrix);
}

}  // namespace

class LinearSolver::Impl {
public:
    // All variables start free at value 0, and there are no rows until create_system.
    Impl(index_t nb_variables, LinearSolverOptions options)
        : options_(options), values_(nb_variables, 0.), locked_(nb_variables, 0) {}

    index_t nb_variables() const { return static_cast<index_t>(values_.size()); }
    index_t nb_rows() const { return static_cast<index_t>(rhs_.size()); }

    // Discards the kept rows and prepared method, every pull and every coefficient, then zeroes
    // nb_rows right-hand sides; variable values and locks stay.
    void create_system(index_t nb_rows) {
        kept_.reset();
        pulls_ = {};
        rhs_.assign(nb_rows, 0.);
        coefficients_ = {};
        // Least-squares rows are short: reserving a few coefficients a row
        // spares the doubling growth its peak of memory.
        coefficients_.reserve(std::size_t{3} * nb_rows);
    }

    void add_coefficient(const Coefficient& coefficient) {
        // Kept rows are already compressed and prepared, so their coefficients can't grow.
        if (kept_) fail("the rows are kept from the last solve: create_system first");
        if (coefficient.row >= nb_rows() || coefficient.column >= nb_variables()) {
            fail(absl::StrCat("coefficient (", coefficient.row, ", ", coefficient.column,
                              ") outside the system of ", nb_rows(), " rows and ",
                              nb_variables(), " variables"));
        }
        coefficients_.push_back(coefficient);
    }

    void add_rhs(index_t row, double value) {
        if (row >= nb_rows())
            fail(absl::StrCat("right-hand side row ", row, " out of range"));
        // Calls add up: two add_rhs(3, 1.5) calls give row 3 a right-hand side of 3.
        rhs_[row] += value;
    }

    // The value is the starting point of a free variable and the fixed value of a locked one; .at
    // throws std::out_of_range past nb_variables.
    void set_variable(index_t index, double value) { values_.at(index) = value; }
    void lock_variable(index_t index) {
        // With kept rows the free set is frozen: locking a free variable would change the columns,
        // while locking a locked one again changes nothing. No call unlocks.
        if (kept_ && locked_.at(index) == 0) {
            fail(absl::StrCat("variable ", index,
                              " is free in the rows kept from the last solve"));
        }
        locked_.at(index) = 1;
    }
    bool is_variable_locked(index_t index) const { return locked_.at(index) != 0; }

    // A pull acts as an extra row weight·x = value on one variable, so the variable is drawn
    // towards value / weight. Pulls on locked variables are ignored.
    void set_pull(index_t variable, double weight, double value) {
        if (variable >= nb_variables())
            fail(absl::StrCat("pull on variable ", variable, " out of range"));
        // The vectors are sized on the first pull only, so "no pulls" stays cheap to test as
        // weights.empty().
        if (pulls_.weights.empty()) {
            pulls_.weights.assign(nb_variables(), 0.);
            pulls_.values.assign(nb_variables(), 0.);
        }
        // Only a changed weight forces a new diagonal shift; a changed value only affects the
        // right-hand side.
        pulls_.weights_changed =
            pulls_.weights_changed || pulls_.weights[variable] != weight;
        pulls_.weights[variable] = weight;
        pulls_.values[variable] = value;
    }
    double variable(index_t index) const { return values_.at(index); }

    void solve() {
        // The free system is built on the first solve after create_system, and this consumes the
        // coefficients.
        if (!kept_) kept_ = std::make_unique<Kept>(Kept{free_system(), nullptr});
        solve_kept();
        // With keep_system, rhs_ is zeroed for the next round over the same rows. Otherwise
        // everything is dropped and nb_rows becomes 0, so create_system must come before the next
        // add_rhs.
        if (options_.keep_system) {
            rhs_.assign(kept_->system.matrix.nb_rows(), 0.);
        } else {
            kept_.reset();
            rhs_.clear();
        }
    }

private:
    struct Kept {
        FreeSystem system;
        std::unique_ptr<NormalEquations> equations;
    };

    void solve_kept() {
        auto& system = kept_->system;
        const auto size = system.free_variables.size();
        // With no free variables there is nothing to solve, and every value stays as it is.
        if (size == 0) return;
        Eigen::VectorXd start(size);
        for (std::size_t i = 0; i < size; ++i)
            start[i] = values_[system.free_variables[i]];
        // Solving for the correction from the starting values makes the
        // minimum-norm correction, i.e. the minimiser closest to the start,
        // the answer when the minimiser is not unique.
        Eigen::VectorXd rhs(size);
        // A locked column's term moves to the right-hand side with the variable's current value,
        // so the free rows see b − A_locked·x_locked.
        for (const auto& entry : system.locked_entries)
            rhs_[entry.row] -= entry.value * values_[entry.column];
        // rhs_ must already hold the locked contributions here, since it is released right after
        // this call.
        detail::multiply_transposed_residual(system.matrix, start.data(), rhs_.data(),
                                             rhs.data());
        // A slot per row: it goes before the solve.
        rhs_ = {};
        if (!pulls_.weights.empty()) {
            for (std::size_t i = 0; i < size; ++i) {
                const auto v = system.free_variables[i];
                const double weight = pulls_.weights[v];
                // This is the pull row's residual at the start, times its weight. Example: weight
                // 2, value 6 and start 1 add 2·(6 − 2) = 8 here and 4 to the diagonal; alone, that
                // gives a correction of 2 and x = 3 = 6 / 2.
                rhs[i] += weight * (pulls_.values[v] - weight * start[i]);
            }
        }
        // This comes after the right-hand side because, without keep_system, the rows needed for
        // it are released right here.
        if (!kept_->equations) {
            kept_->equations = prepared_equations(system, options_.method);
            // The method holds what it needs: the rows go unless kept.
            if (!options_.keep_system) system.matrix = SparseRows{};
            // A freshly prepared method has no shift, so existing pulls must reach it even if no
            // weight changed since set_pull.
            pulls_.weights_changed = !pulls_.weights.empty();
        }
        if (pulls_.weights_changed) {
            Eigen::VectorXd shift(size);
            for (std::size_t i = 0; i < size; ++i) {
                const double weight = pulls_.weights[system.free_variables[i]];
                // The pull row's weight squared is its diagonal term in the normal equations:
                // weight 2 shifts by 4.
                shift[i] = weight * weight;
            }
            kept_->equations->shift_diagonal(shift);
            pulls_.weights_changed = false;
        }
        const Eigen::VectorXd correction = kept_->equations->solve(rhs, options_);
        for (std::size_t i = 0; i < size; ++i) {
            const double value = start[i] + correction[i];
            // A NaN or infinite value throws, and free variables written earlier in this loop keep
            // their new values.
            if (!std::isfinite(value)) fail("the solution is not finite");
            values_[system.free_variables[i]] = value;
        }
    }

    // Rows go straight into compressed storage: the coefficients' own
    // arrays become the rows' when they came in row order, else a counting
    // sort by row moves them there. The coefficients are released.
    FreeSystem free_system() {
        FreeSystem system;
        // free_index[v] is v's column among the free variables, or NO_ID when v is locked.
        std::vector<index_t> free_index(values_.size(), NO_ID);
        for (index_t v = 0; v < values_.size(); ++v) {
            if (locked_[v] != 0) continue;
            free_index[v] = static_cast<index_t>(system.free_variables.size());
            system.free_variables.push_back(v);
        }
        auto& matrix = system.matrix;
        matrix.nb_columns = static_cast<index_t>(system.free_variables.size());
        matrix.offsets.assign(rhs_.size() + 1, 0);
        auto& entries = coefficients_;
        // Entries of locked columns are set apart; the others stay, in
        // order, at the front of the arrays.
        std::size_t kept = 0;
        // In-place compaction: writing at `kept`, which is at most k, never overwrites an entry
        // not yet read.
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto row = entries.rows[k], column = entries.columns[k];
            if (free_index[column] == NO_ID) {
                system.locked_entries.push_back({row, column, entries.values[k]});
                continue;
            }
            // Counts go into offsets[row + 1], so the partial sum below turns them into each row's
            // start.
            ++matrix.offsets[row + 1];
            entries.rows[kept] = row;
            entries.columns[kept] = free_index[column];
            entries.values[kept++] = entries.values[k];
        }
        std::partial_sum(matrix.offsets.begin(), matrix.offsets.end(),
                         matrix.offsets.begin());
        // The kept entries are already grouped by row in order, so their arrays become the rows'
        // arrays without a copy.
        if (entries.in_row_order) {
            std::vector<index_t>{}.swap(entries.rows);
            entries.columns.resize(kept);
            entries.values.resize(kept);
            matrix.columns = std::move(entries.columns);
            matrix.values = std::move(entries.values);
        } else {
            matrix.columns.resize(kept);
            matrix.values.resize(kept);
            // offsets[row] serves as the row's fill cursor, then moves back.
            for (std::size_t k = 0; k < kept; ++k) {
                // Each row's start is used as its fill cursor. Example: counts 2 and 1 give
                // offsets {0, 2, 3}, which after filling read {2, 3, 3}.
                const auto slot = matrix.offsets[entries.rows[k]]++;
                matrix.columns[slot] = entries.columns[k];
                matrix.values[slot] = entries.values[k];
            }
            // Shifting by one slot restores the starts: {2, 3, 3} becomes {?, 2, 3}, and the front
            // is set to 0.
            std::copy_backward(matrix.offsets.begin(), matrix.offsets.end() - 1,
                               matrix.offsets.end());
            matrix.offsets.front() = 0;
        }
        // The coefficient storage is released, since the compressed rows now own what is needed.
        entries = {};
        detail::merge_row_entries(matrix);
        return system;
    }

    LinearSolverOptions options_;
    std::vector<double> values_;
    std::vector<std::uint8_t> locked_;
    std::vector<double> rhs_;
    // The coefficients as added, one array per field (no padding), and
    // whether their rows never decreased.
    struct Coefficients {
        std::vector<index_t> rows;
        std::vector<index_t> columns;
        std::vector<double> values;
        bool in_row_order{true};

        void reserve(std::size_t size) {
            rows.reserve(size);
            columns.reserve(size);
            values.reserve(size);
        }
        void push_back(const Coefficient& coefficient) {
            // One decrease of the row switches free_system to the counting sort for the whole
            // system.
            in_row_order =
                in_row_order && (rows.empty() || coefficient.row >= rows.back());
            rows.push_back(coefficient.row);
            columns.push_back(coefficient.column);
            values.push_back(coefficient.value);
        }
        std::size_t size() const { return rows.size(); }
    };

    Coefficients coefficients_;
    // Per variable, the weight and value of its pull (none yet: empty), and
    // whether a weight changed since the method last took them in.
    struct Pulls {
        std::vector<double> weights;
        std::vector<double> values;
        bool weights_changed{false};
    };
    Pulls pulls_;
    // The rows of the last solve and what the method prepared from them,
    // between free_system() and the end of solve() (until create_system with
    // keep_system).
    std::unique_ptr<Kept> kept_;
};

// LinearSolver forwards each call to Impl.
LinearSolver::LinearSolver(index_t nb_variables, LinearSolverOptions options)
    : impl_(std::make_unique<Impl>(nb_variables, options)) {}
LinearSolver::~LinearSolver() = default;
LinearSolver::LinearSolver(LinearSolver&&) noexcept = default;
LinearSolver& LinearSolver::operator=(LinearSolver&&) noexcept = default;

index_t LinearSolver::nb_variables() const {
    return impl_->nb_variables();
}
index_t LinearSolver::nb_rows() const {
    return impl_->nb_rows();
}
void LinearSolver::create_system(index_t nb_rows) {
    impl_->create_system(nb_rows);
}
void LinearSolver::add_coefficient(const Coefficient& coefficient) {
    impl_->add_coefficient(coefficient);
}
void LinearSolver::add_rhs(index_t row, double value) {
    impl_->add_rhs(row, value);
}
void LinearSolver::set_variable(index_t index, double value) {
    impl_->set_variable(index, value);
}
void LinearSolver::lock_variable(index_t index) {
    impl_->lock_variable(index);
}
bool LinearSolver::is_variable_locked(index_t index) const {
    return impl_->is_variable_locked(index);
}
double LinearSolver::variable(index_t index) const {
    return impl_->variable(index);
}
void LinearSolver::set_pull(index_t variable, double weight, double value) {
    impl_->set_pull(variable, weight, value);
}
void LinearSolver::solve() {
    impl_->solve();
}

}  // namespace ostra
