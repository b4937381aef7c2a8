/*
 * Least-squares solving: rows of coefficients and right-hand sides over a vector of variables,
 * with some variables locked at their values and optional per-variable pulls (weight · x = value
 * rows), are solved for the free variables through their normal equations. LinearSolver forwards
 * to Impl, which gathers coefficients until solve(), builds the rows restricted to the free
 * variables, moves the locked columns' share into the right-hand sides, and solves for a
 * correction from the current values with one NormalEquations implementation (pair multigrid with
 * conjugate gradients, conjugate gradients on an explicit AᵀA, or an LDLT factorisation). With
 * keep_system the prepared equations and Aᵀb survive the solve, so later solves only change
 * starting values and pulls. create_system discards that kept state and must come before adding
 * rows.
 */
#include "platform/solvers/linear_solver.h"

#include <cmath>
#include <numeric>

#include <absl/strings/str_cat.h>
#include <Eigen/SparseCholesky>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/timer.h"
#include "platform/solvers/conjugate_gradient.h"
#include "platform/solvers/pair_multigrid.h"
#include "platform/solvers/sparse_rows.h"

namespace ostra {
namespace {

using detail::SparseRows;

// Every error of this file goes through here, with the platform exception's "Modification"
// category and a "[LinearSolver]" prefix; [[noreturn]] lets callers use it in a branch with
// nothing after it.
[[noreturn]] void fail(const std::string& message) {
    throw OpenOstraPlatformException("Modification",
                                     absl::StrCat("[LinearSolver] ", message));
}

// The rows restricted to the free variables, and the entries of the locked
// ones, which go to the right-hand sides with the locked values at each solve.
struct FreeSystem {
    // Columns renumbered to positions in free_variables.
    SparseRows matrix;
    // Row, original column and value of each coefficient on a locked variable.
    std::vector<LinearSolver::Coefficient> locked_entries;
    // Original indices of the free variables, ascending; position i here is column i of matrix.
    std::vector<index_t> free_variables;
};

// AᵀA x = rhs for rows A, with what the method prepares from A once.
class NormalEquations {
public:
    NormalEquations() = default;
    // Not copyable: each instance is owned through a unique_ptr in Kept.
    NormalEquations(const NormalEquations&) = delete;
    NormalEquations& operator=(const NormalEquations&) = delete;
    virtual ~NormalEquations() = default;
    // Adds shift[i] to diagonal entry i of AᵀA, in place of the last shift.
    virtual void shift_diagonal(const Eigen::VectorXd& shift) = 0;
    // result = (AᵀA + the shift) · x.
    virtual void multiply(const Eigen::VectorXd& x, Eigen::VectorXd& result) const = 0;
    // Iterative methods stop at the options' tolerance and iteration count.
    virtual Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                                  const LinearSolverOptions& options) const = 0;
};

// 0 means twice the size with a floor of 1000: size 300 gives 1000, size 5000 gives 10000.
index_t max_iterations(const LinearSolverOptions& options, Eigen::Index size) {
    return options.max_iterations != 0
               ? options.max_iterations
               : std::max<index_t>(1000, 2 * static_cast<index_t>(size));
}

// The multigrid builds AᵀA as 2×2 blocks straight from the rows.
class MultigridEquations final : public NormalEquations {
public:
    // The multigrid is built once, from the free rows, when the equations are prepared.
    explicit MultigridEquations(const SparseRows& rows)
        : multigrid_(built_multigrid(rows)) {}

    void shift_diagonal(const Eigen::VectorXd& shift) override {
        const Timer timer;
        multigrid_.shift_diagonal(shift);
        Logger::debug("[LinearSolver] Multigrid levels shifted in ", timer.duration());
    }

    void multiply(const Eigen::VectorXd& x, Eigen::VectorXd& result) const override {
        multigrid_.multiply(x, result);
    }

    // The correction comes back in the free variables' numbering.
    Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                          const LinearSolverOptions& options) const override {
        const Timer timer;
        // In the levels' numbering throughout: no permutation per product.
        Eigen::VectorXd level_rhs, level_correction, correction;
        multigrid_.to_level(rhs, level_rhs);
        const auto result = detail::solve_conjugate_gradient(
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& product) {
                multigrid_.level_multiply(x, product);
            },
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& preconditioned) {
                multigrid_.level_precondition(x, preconditioned);
            },
            level_rhs, options.tolerance, max_iterations(options, rhs.size()),
            level_correction);
        // Back from the levels' numbering to the order of the free variables.
        multigrid_.from_level(level_correction, correction);
        Logger::debug("[LinearSolver] Multigrid conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

private:
    // Static so the member can be built in the initialiser list, with its build time logged.
    static detail::PairMultigrid built_multigrid(const SparseRows& rows) {
        const Timer timer;
        detail::PairMultigrid multigrid{rows};
        Logger::debug("[LinearSolver] Multigrid levels of ", multigrid.level_sizes(),
                      " pairs built in ", timer.duration());
        return multigrid;
    }

    detail::PairMultigrid multigrid_;
};

// result = (normal + diagonal shift) · x; no shift yet: an empty one.
void shifted_product(const SparseRows& normal, const Eigen::VectorXd& shift,
                     const Eigen::VectorXd& x, Eigen::VectorXd& result) {
    // Resized here so callers may pass an empty vector.
    result.resize(x.size());
    detail::multiply(normal, x.data(), result.data());
    // Before any shift_diagonal the shift is empty and the product is AᵀA alone.
    if (shift.size() != 0) result += shift.cwiseProduct(x);
}

// Stores AᵀA explicitly with the current diagonal shift and hands both to conjugate gradients at
// each solve.
class JacobiEquations final : public NormalEquations {
public:
    explicit JacobiEquations(const SparseRows& rows)
        : normal_(built_normal_product(rows)) {}

    // Only stored: the next product and solve pick it up, at no rebuild cost.
    void shift_diagonal(const Eigen::VectorXd& shift) override { shift_ = shift; }

    void multiply(const Eigen::VectorXd& x, Eigen::VectorXd& result) const override {
        shifted_product(normal_, shift_, x, result);
    }

    Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                          const LinearSolverOptions& options) const override {
        const Timer timer;
        Eigen::VectorXd correction;
        const auto result = detail::solve_conjugate_gradient(
            normal_, shift_, rhs, options.tolerance, max_iterations(options, rhs.size()),
            correction);
        Logger::debug("[LinearSolver] Conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

    // Public and static so CholeskyEquations builds its AᵀA the same way.
    static SparseRows built_normal_product(const SparseRows& rows) {
        const Timer timer;
        auto normal = detail::normal_product(rows);
        Logger::debug("[LinearSolver] Normal equations of ", normal.nb_rows(),
                      " variables built in ", timer.duration());
        return normal;
    }

private:
    SparseRows normal_;
    Eigen::VectorXd shift_;
};

// Factorises AᵀA plus a tiny regularisation with LDLT once, then again at each shift; solve is
// direct and ignores the tolerance and iteration count.
class CholeskyEquations final : public NormalEquations {
public:
    explicit CholeskyEquations(const SparseRows& rows)
        : normal_(JacobiEquations::built_normal_product(rows)),
          matrix_(regularised_matrix(normal_)) {
        factorise(matrix_);
    }

    // Uses the stored AᵀA, not the regularised matrix, so the product carries no 1e-12 term.
    void multiply(const Eigen::VectorXd& x, Eigen::VectorXd& result) const override {
        shifted_product(normal_, shift_, x, result);
    }

    void shift_diagonal(const Eigen::VectorXd& shift) override {
        shift_ = shift;
        // A copy: shifts replace each other instead of piling up in matrix_.
        Eigen::SparseMatrix<double> shifted = matrix_;
        // The diagonal is always stored (regularised_matrix inserts it), so coeffRef never inserts
        // here.
        for (int row = 0; row < shifted.rows(); ++row)
            shifted.coeffRef(row, row) += shift[row];
        factorise(shifted);
    }

    Eigen::VectorXd solve(const Eigen::VectorXd& rhs,
                          const LinearSolverOptions& /*options*/) const override {
        return factorisation_.solve(rhs);
    }

private:
    static Eigen::SparseMatrix<double> regularised_matrix(const SparseRows& normal) {
        // A tiny diagonal shift keeps the factorisation defined on singular
        // systems; it pulls free directions towards a zero correction.
        double largest = 0;
        for (const double entry : detail::diagonal(normal))
            largest = std::max(largest, entry);
        // Scaled to the largest diagonal entry, floored at 1: a largest entry of 4e6 gives 4e-6,
        // one of 0.5 gives 1e-12.
        const double shift = 1e-12 * std::max(largest, 1.);
        // The matrix is symmetric: its rows serve as the columns Eigen wants.
        const auto size = static_cast<int>(normal.nb_rows());
        Eigen::SparseMatrix<double> matrix(size, size);
        // Each column's reserve is its row's entry count plus one slot for the diagonal.
        Eigen::VectorXi counts(size);
        for (int row = 0; row < size; ++row) {
            counts[row] =
                static_cast<int>(normal.offsets[row + 1] - normal.offsets[row]) + 1;
        }
        matrix.reserve(counts);
        for (int row = 0; row < size; ++row) {
            // The diagonal goes in first while the column is empty, so a diagonal entry of the row
            // later adds to it through coeffRef.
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
        // A failed factorisation throws instead of leaving solve with an unusable one.
        if (factorisation_.info() != Eigen::Success) fail("the factorisation failed");
    }

    SparseRows normal_;
    Eigen::VectorXd shift_;
    Eigen::SparseMatrix<double> matrix_;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> factorisation_;
};

// Free variables must come in whole pairs (2k, 2k+1); as free_variables is ascending, stepping by
// two checks each pair. {0,1,4,5} passes; {0,1,5} fails at 5 (odd); {2} fails as the last alone;
// {0,2} fails as 2 is not 1.
void check_pairs(const std::vector<index_t>& free_variables) {
    for (std::size_t i = 0; i < free_variables.size(); i += 2) {
        if (free_variables[i] % 2 != 0 || i + 1 == free_variables.size() ||
            free_variables[i + 1] != free_variables[i] + 1) {
            fail(absl::StrCat("variable ", free_variables[i],
                              " is free while the other of its pair is locked"));
        }
    }
}

// Whole pairs stay pairs after renumbering, as each takes two consecutive free positions from an
// even one. conjugate_gradient, and any value the switch leaves out, falls to JacobiEquations.
std::unique_ptr<NormalEquations> prepared_equations(
    const SparseRows& rows, const std::vector<index_t>& free_variables,
    LinearSolverMethod method) {
    switch (method) {
        case LinearSolverMethod::pair_multigrid:
            check_pairs(free_variables);
            return std::make_unique<MultigridEquations>(rows);
        case LinearSolverMethod::cholesky:
            return std::make_unique<CholeskyEquations>(rows);
        case LinearSolverMethod::conjugate_gradient:
            break;
    }
    return std::make_unique<JacobiEquations>(rows);
}

}  // namespace

class LinearSolver::Impl {
public:
    // Every variable starts at 0 and free.
    Impl(index_t nb_variables, LinearSolverOptions options)
        : options_(options), values_(nb_variables, 0.), locked_(nb_variables, 0) {}

    index_t nb_variables() const { return static_cast<index_t>(values_.size()); }
    index_t nb_rows() const { return nb_rows_; }

    // Discards the kept system and all pulls, and zeroes nb_rows right-hand sides.
    void create_system(index_t nb_rows) {
        kept_.reset();
        pulls_ = {};
        nb_rows_ = nb_rows;
        rhs_.assign(nb_rows, 0.);
        // Also resets in_row_order to true.
        coefficients_ = {};
        // Least-squares rows are short: reserving a few coefficients a row
        // spares the doubling growth its peak of memory.
        coefficients_.reserve(std::size_t{3} * nb_rows);
    }

    // Kept rows cannot grow: their AᵀA is already prepared.
    void add_coefficient(const Coefficient& coefficient) {
        if (kept_) fail("the rows are kept from the last solve: create_system first");
        if (coefficient.row >= nb_rows() || coefficient.column >= nb_variables()) {
            fail(absl::StrCat("coefficient (", coefficient.row, ", ", coefficient.column,
                              ") outside the system of ", nb_rows(), " rows and ",
                              nb_variables(), " variables"));
        }
        coefficients_.push_back(coefficient);
    }

    void add_rhs(index_t row, double value) {
        if (kept_) fail("the right-hand sides are kept from the last solve");
        if (row >= nb_rows())
            fail(absl::StrCat("right-hand side row ", row, " out of range"));
        // Right-hand sides add up over calls.
        rhs_[row] += value;
    }

    // Locked values are folded into the kept fixed_rhs, so they cannot change; free values become
    // the next solve's start. at() throws std::out_of_range for a bad index.
    void set_variable(index_t index, double value) {
        if (kept_ && locked_.at(index) != 0) {
            fail(absl::StrCat("variable ", index,
                              " is locked in the system kept from the last solve"));
        }
        values_.at(index) = value;
    }
    // Locking a free variable would change the kept free set; locking an already locked one again
    // is allowed. Nothing here unlocks a variable.
    void lock_variable(index_t index) {
        if (kept_ && locked_.at(index) == 0) {
            fail(absl::StrCat("variable ", index,
                              " is free in the rows kept from the last solve"));
        }
        locked_.at(index) = 1;
    }
    bool is_variable_locked(index_t index) const { return locked_.at(index) != 0; }

    // The first pull allocates weights and values for all variables at 0; a weight of 0 adds no
    // pull. Only a changed weight marks the shift stale: a new value alone only changes the
    // right-hand side.
    void set_pull(index_t variable, double weight, double value) {
        if (variable >= nb_variables())
            fail(absl::StrCat("pull on variable ", variable, " out of range"));
        if (pulls_.weights.empty()) {
            pulls_.weights.assign(nb_variables(), 0.);
            pulls_.values.assign(nb_variables(), 0.);
        }
        pulls_.weights_changed =
            pulls_.weights_changed || pulls_.weights[variable] != weight;
        pulls_.weights[variable] = weight;
        pulls_.values[variable] = value;
    }
    double variable(index_t index) const { return values_.at(index); }

    void set_tolerance(double tolerance) {
        // Written negated so NaN is rejected too.
        if (!(tolerance > 0.))
            fail(absl::StrCat("tolerance ", tolerance, " is not positive"));
        options_.tolerance = tolerance;
    }

    void solve() {
        if (kept_) {
            solve_kept();
        } else {
            solve_rows();
        }
    }

private:
    // What solving again needs of the last solve's system.
    struct Kept {
        // Same order as the equations' columns.
        std::vector<index_t> free_variables;
        // Null when no variable was free.
        std::unique_ptr<NormalEquations> equations;
        // Aᵀb for the rows A (free columns) and their right-hand sides b,
        // less the locked variables' share.
        Eigen::VectorXd fixed_rhs;
    };

    // Current values of the free variables, in free order.
    Eigen::VectorXd starting_values(const std::vector<index_t>& free_variables) const {
        Eigen::VectorXd start(free_variables.size());
        for (std::size_t i = 0; i < free_variables.size(); ++i)
            start[i] = values_[free_variables[i]];
        return start;
    }

    // Solving for the correction from the starting values makes the
    // minimum-norm correction, i.e. the minimiser closest to the start, the
    // answer when the minimiser is not unique.
    void solve_rows() {
        // Consumes coefficients_.
        auto system = free_system();
        std::unique_ptr<Kept> kept = std::make_unique<Kept>();
        kept->free_variables = std::move(system.free_variables);
        const auto& free_variables = kept->free_variables;
        const auto start = starting_values(free_variables);
        Eigen::VectorXd rhs(start.size());
        // Locked variables are known: row b -= a · x_locked for each of their entries.
        for (const auto& entry : system.locked_entries)
            rhs_[entry.row] -= entry.value * values_[entry.column];
        system.locked_entries = {};
        if (options_.keep_system) {
            // Aᵀ(b − locked share) must be taken here, before subtract_product turns rhs_ into
            // residuals.
            kept->fixed_rhs.resize(start.size());
            detail::multiply_transposed(system.matrix, rhs_.data(),
                                        kept->fixed_rhs.data());
        }
        // The rows' residuals at the start, in place of their right-hand sides.
        detail::subtract_product(system.matrix, start.data(), rhs_.data());
        // rhs = Aᵀ(b − A x0), the right-hand side for the correction.
        detail::multiply_transposed(system.matrix, rhs_.data(), rhs.data());
        // A slot per row: it goes before the solve.
        rhs_ = {};
        add_pulls(free_variables, start, rhs);
        // With no free variable nothing is prepared or solved and the values stay as set.
        if (!free_variables.empty()) {
            kept->equations =
                prepared_equations(system.matrix, free_variables, options_.method);
            // The method holds what it needs of the rows.
            system.matrix = SparseRows{};
            // New equations carry no shift yet, so any pulls force solve_from's update_shift to
            // pass theirs in.
            pulls_.weights_changed = !pulls_.weights.empty();
            solve_from(*kept, start, rhs);
        }
        if (options_.keep_system) {
            kept_ = std::move(kept);
        } else {
            // Zero rows: add_coefficient and add_rhs fail until create_system.
            nb_rows_ = 0;
        }
    }

    // The rows' normal equations are AᵀA x = Aᵀb: for the correction from
    // x0, Aᵀb − AᵀA x0, the pulls' share added.
    void solve_kept() {
        // No free variable also means no equations to use.
        if (kept_->free_variables.empty()) return;
        // Before the product, so it already includes the current weight².
        update_shift(*kept_);
        const auto start = starting_values(kept_->free_variables);
        Eigen::VectorXd rhs;
        kept_->equations->multiply(start, rhs);
        // fixed_rhs − (AᵀA + W²) x0.
        rhs = kept_->fixed_rhs - rhs;
        // The shifted product took the pulls' weight² · x0 off already.
        if (!pulls_.weights.empty()) {
            for (std::size_t i = 0; i < kept_->free_variables.size(); ++i) {
                const auto v = kept_->free_variables[i];
                // Adding weight · value makes this equal add_pulls' weight · (value − weight ·
                // x0).
                rhs[i] += pulls_.weights[v] * pulls_.values[v];
            }
        }
        solve_from(*kept_, start, rhs);
    }

    // Each pull is a row weight · x = value: its residual at x0 times weight.
    void add_pulls(const std::vector<index_t>& free_variables,
                   const Eigen::VectorXd& start, Eigen::VectorXd& rhs) const {
        if (pulls_.weights.empty()) return;
        for (std::size_t i = 0; i < free_variables.size(); ++i) {
            const auto v = free_variables[i];
            const double weight = pulls_.weights[v];
            // Weight 2, value 3, start 1: rhs gains 2 · (3 − 2 · 1) = 2.
            rhs[i] += weight * (pulls_.values[v] - weight * start[i]);
        }
    }

    // Diagonal shift weight² per free variable, handed to the equations only when a weight
    // changed.
    void update_shift(Kept& kept) {
        if (!pulls_.weights_changed) return;
        Eigen::VectorXd shift(kept.free_variables.size());
        for (std::size_t i = 0; i < kept.free_variables.size(); ++i) {
            const double weight = pulls_.weights[kept.free_variables[i]];
            shift[i] = weight * weight;
        }
        kept.equations->shift_diagonal(shift);
        pulls_.weights_changed = false;
    }

    void solve_from(Kept& kept, const Eigen::VectorXd& start,
                    const Eigen::VectorXd& rhs) {
        update_shift(kept);
        // Solves for the correction from start, not for the values themselves.
        const Eigen::VectorXd correction = kept.equations->solve(rhs, options_);
        for (std::size_t i = 0; i < kept.free_variables.size(); ++i) {
            const double value = start[i] + correction[i];
            // Free variables before the first non-finite one already hold their new values when
            // this throws.
            if (!std::isfinite(value)) fail("the solution is not finite");
            values_[kept.free_variables[i]] = value;
        }
    }

    // Rows go straight into compressed storage: the coefficients' own
    // arrays become the rows' when they came in row order, else a counting
    // sort by row moves them there. The coefficients are released.
    FreeSystem free_system() {
        FreeSystem system;
        // NO_ID marks a locked variable; others get their position among the free ones.
        std::vector<index_t> free_index(values_.size(), NO_ID);
        for (index_t v = 0; v < values_.size(); ++v) {
            if (locked_[v] != 0) continue;
            free_index[v] = static_cast<index_t>(system.free_variables.size());
            system.free_variables.push_back(v);
        }
        auto& matrix = system.matrix;
        matrix.nb_columns = static_cast<index_t>(system.free_variables.size());
        // Counts go to offsets[row + 1] so the prefix sum below turns them into row starts.
        matrix.offsets.assign(rhs_.size() + 1, 0);
        auto& entries = coefficients_;
        // Entries of locked columns are set apart; the others stay, in
        // order, at the front of the arrays.
        std::size_t kept = 0;
        // Compaction in place: kept never passes k, so a write never overtakes a read.
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto row = entries.rows[k], column = entries.columns[k];
            if (free_index[column] == NO_ID) {
                system.locked_entries.push_back({row, column, entries.values[k]});
                continue;
            }
            ++matrix.offsets[row + 1];
            entries.rows[kept] = row;
            entries.columns[kept] = free_index[column];
            entries.values[kept++] = entries.values[k];
        }
        // offsets[r] is now the start of row r, offsets.back() the free entry count.
        std::partial_sum(matrix.offsets.begin(), matrix.offsets.end(),
                         matrix.offsets.begin());
        // Already grouped by row: the columns and values arrays become the rows' as they are, and
        // rows is freed.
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
                // A stable counting sort: entries keep their order within a row.
                const auto slot = matrix.offsets[entries.rows[k]]++;
                matrix.columns[slot] = entries.columns[k];
                matrix.values[slot] = entries.values[k];
            }
            // After filling, offsets[r] holds the old offsets[r + 1]; shifting right by one
            // restores it. Row sizes 2 and 3: {0,2,5} becomes {2,5,5}, then {2,2,5}, then {0,2,5}.
            std::copy_backward(matrix.offsets.begin(), matrix.offsets.end() - 1,
                               matrix.offsets.end());
            matrix.offsets.front() = 0;
        }
        // Frees the coefficients and resets in_row_order.
        entries = {};
        detail::merge_row_entries(matrix);
        return system;
    }

    LinearSolverOptions options_;
    std::vector<double> values_;
    // 1 for locked, 0 for free.
    std::vector<std::uint8_t> locked_;
    // Zeroed after a solve without keep_system.
    index_t nb_rows_{0};
    // One entry per row; emptied by the solve.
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
            // Stays true only while rows never decrease; one smaller row clears it for good.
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
    // With keep_system, what the last solve keeps for the next.
    std::unique_ptr<Kept> kept_;
};

// Impl is complete in this file, so the destructor and moves below are defaulted here.
LinearSolver::LinearSolver(index_t nb_variables, LinearSolverOptions options)
    : impl_(std::make_unique<Impl>(nb_variables, options)) {}
LinearSolver::~LinearSolver() = default;
LinearSolver::LinearSolver(LinearSolver&&) noexcept = default;
LinearSolver& LinearSolver::operator=(LinearSolver&&) noexcept = default;

// Each public method forwards to Impl unchanged.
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
void LinearSolver::set_tolerance(double tolerance) {
    impl_->set_tolerance(tolerance);
}
void LinearSolver::solve() {
    impl_->solve();
}

}  // namespace ostra
