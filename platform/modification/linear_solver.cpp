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

[[noreturn]] void fail(const std::string& message) {
    throw OpenOstraPlatformException("Modification",
                                     absl::StrCat("[LinearSolver] ", message));
}

// The least-squares problem restricted to the free variables: minimise
// |A x - b|^2 where locked columns have been moved into b.
struct FreeSystem {
    SparseRows matrix;
    std::vector<double> rhs;
    std::vector<index_t> free_variables;
};

}  // namespace

class LinearSolver::Impl {
public:
    Impl(index_t nb_variables, LinearSolverOptions options)
        : options_(options), values_(nb_variables, 0.), locked_(nb_variables, 0) {}

    index_t nb_variables() const { return static_cast<index_t>(values_.size()); }
    index_t nb_rows() const { return static_cast<index_t>(rhs_.size()); }

    void create_system(index_t nb_rows) {
        rhs_.assign(nb_rows, 0.);
        coefficients_ = {};
        // Least-squares rows are short: reserving a few coefficients a row
        // spares the doubling growth its peak of memory.
        coefficients_.reserve(std::size_t{3} * nb_rows);
    }

    void add_coefficient(const Coefficient& coefficient) {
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
        rhs_[row] += value;
    }

    void set_variable(index_t index, double value) { values_.at(index) = value; }
    void lock_variable(index_t index) { locked_.at(index) = 1; }
    bool is_variable_locked(index_t index) const { return locked_.at(index) != 0; }
    double variable(index_t index) const { return values_.at(index); }

    void solve() {
        auto system = free_system();
        const auto size = system.free_variables.size();
        if (size == 0) return;
        Eigen::VectorXd start(size);
        for (std::size_t i = 0; i < size; ++i)
            start[i] = values_[system.free_variables[i]];
        // Solving for the correction from the starting values makes the
        // minimum-norm correction, i.e. the minimiser closest to the start,
        // the answer when the minimiser is not unique.
        Eigen::VectorXd rhs(size);
        {
            // Both vectors have a slot per row: they go before the solve.
            std::vector<double> row_residual(system.rhs.size());
            detail::multiply(system.matrix, start.data(), row_residual.data());
            for (std::size_t r = 0; r < row_residual.size(); ++r) {
                row_residual[r] = system.rhs[r] - row_residual[r];
            }
            std::vector<double>{}.swap(system.rhs);
            detail::multiply_transposed(system.matrix, row_residual.data(), rhs.data());
        }
        const Eigen::VectorXd correction =
            solve_normal_equations(std::move(system.matrix), rhs, system.free_variables);
        for (std::size_t i = 0; i < size; ++i) {
            const double value = start[i] + correction[i];
            if (!std::isfinite(value)) fail("the solution is not finite");
            values_[system.free_variables[i]] = value;
        }
    }

private:
    // Rows go straight into compressed storage: the coefficients' own
    // arrays become the rows' when they came in row order, else a counting
    // sort by row moves them there. The coefficients and right-hand sides are
    // released.
    FreeSystem free_system() {
        FreeSystem system;
        std::vector<index_t> free_index(values_.size(), NO_ID);
        for (index_t v = 0; v < values_.size(); ++v) {
            if (locked_[v] != 0) continue;
            free_index[v] = static_cast<index_t>(system.free_variables.size());
            system.free_variables.push_back(v);
        }
        system.rhs = std::move(rhs_);
        rhs_.clear();
        auto& matrix = system.matrix;
        matrix.nb_columns = static_cast<index_t>(system.free_variables.size());
        matrix.offsets.assign(system.rhs.size() + 1, 0);
        auto& entries = coefficients_;
        // Locked columns move into the right-hand sides; the others stay, in
        // order, at the front of the arrays.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto row = entries.rows[k], column = entries.columns[k];
            if (free_index[column] == NO_ID) {
                system.rhs[row] -= entries.values[k] * values_[column];
                continue;
            }
            ++matrix.offsets[row + 1];
            entries.rows[kept] = row;
            entries.columns[kept] = free_index[column];
            entries.values[kept++] = entries.values[k];
        }
        std::partial_sum(matrix.offsets.begin(), matrix.offsets.end(),
                         matrix.offsets.begin());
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
                const auto slot = matrix.offsets[entries.rows[k]]++;
                matrix.columns[slot] = entries.columns[k];
                matrix.values[slot] = entries.values[k];
            }
            std::copy_backward(matrix.offsets.begin(), matrix.offsets.end() - 1,
                               matrix.offsets.end());
            matrix.offsets.front() = 0;
        }
        entries = {};
        detail::merge_row_entries(matrix);
        return system;
    }

    // AᵀA x = rhs for the rows A, which go as soon as they are used.
    Eigen::VectorXd solve_normal_equations(SparseRows rows, const Eigen::VectorXd& rhs,
                                           const std::vector<index_t>& free_variables) {
        if (options_.method == LinearSolverMethod::pair_multigrid) {
            check_pairs(free_variables);
            return solve_pair_multigrid(std::move(rows), rhs);
        }
        const Timer timer;
        const auto normal = detail::normal_product(rows);
        rows = SparseRows{};
        Logger::debug("[LinearSolver] Normal equations of ", rhs.size(),
                      " variables built in ", timer.duration());
        return options_.method == LinearSolverMethod::cholesky
                   ? solve_cholesky(normal, rhs)
                   : solve_conjugate_gradient(normal, rhs);
    }

    static void check_pairs(const std::vector<index_t>& free_variables) {
        for (std::size_t i = 0; i < free_variables.size(); i += 2) {
            if (free_variables[i] % 2 != 0 || i + 1 == free_variables.size() ||
                free_variables[i + 1] != free_variables[i] + 1) {
                fail(absl::StrCat("variable ", free_variables[i],
                                  " is free while the other of its pair is locked"));
            }
        }
    }

    // The multigrid builds AᵀA as 2×2 blocks straight from the rows.
    Eigen::VectorXd solve_pair_multigrid(SparseRows rows,
                                         const Eigen::VectorXd& rhs) const {
        const Timer timer;
        const detail::PairMultigrid multigrid{rows};
        rows = SparseRows{};
        Logger::debug("[LinearSolver] Multigrid levels of ", multigrid.level_sizes(),
                      " pairs built in ", timer.duration());
        Eigen::VectorXd correction;
        const auto result = detail::solve_conjugate_gradient(
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& product) {
                multigrid.multiply(x, product);
            },
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& preconditioned) {
                multigrid.precondition(x, preconditioned);
            },
            rhs, options_.tolerance, max_iterations(rhs.size()), correction);
        Logger::debug("[LinearSolver] Multigrid conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

    index_t max_iterations(Eigen::Index size) const {
        return options_.max_iterations != 0
                   ? options_.max_iterations
                   : std::max<index_t>(1000, 2 * static_cast<index_t>(size));
    }

    Eigen::VectorXd solve_conjugate_gradient(const SparseRows& normal,
                                             const Eigen::VectorXd& rhs) const {
        const Timer timer;
        Eigen::VectorXd correction;
        const auto result = detail::solve_conjugate_gradient(
            normal, rhs, options_.tolerance, max_iterations(rhs.size()), correction);
        Logger::debug("[LinearSolver] Conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

    static Eigen::VectorXd solve_cholesky(const SparseRows& normal,
                                          const Eigen::VectorXd& rhs) {
        // A tiny diagonal shift keeps the factorisation defined on singular
        // systems; it pulls free directions towards a zero correction.
        double largest = 0;
        for (index_t row = 0; row < normal.nb_rows(); ++row) {
            for (auto k = normal.offsets[row]; k < normal.offsets[row + 1]; ++k) {
                if (normal.columns[k] == row)
                    largest = std::max(largest, normal.values[k]);
            }
        }
        const double shift = 1e-12 * std::max(largest, 1.);
        // The matrix is symmetric: its rows serve as the columns Eigen wants.
        const auto size = static_cast<int>(normal.nb_rows());
        Eigen::SparseMatrix<double> matrix(size, size);
        Eigen::VectorXi counts(size);
        for (int row = 0; row < size; ++row) {
            counts[row] =
                static_cast<int>(normal.offsets[row + 1] - normal.offsets[row]) + 1;
        }
        matrix.reserve(counts);
        for (int row = 0; row < size; ++row) {
            matrix.insert(row, row) = shift;
            for (auto k = normal.offsets[row]; k < normal.offsets[row + 1]; ++k) {
                matrix.coeffRef(static_cast<int>(normal.columns[k]), row) +=
                    normal.values[k];
            }
        }
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver;
        solver.compute(matrix);
        if (solver.info() != Eigen::Success) fail("the factorisation failed");
        return solver.solve(rhs);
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
            in_row_order =
                in_row_order && (rows.empty() || coefficient.row >= rows.back());
            rows.push_back(coefficient.row);
            columns.push_back(coefficient.column);
            values.push_back(coefficient.value);
        }
        std::size_t size() const { return rows.size(); }
    };

    Coefficients coefficients_;
};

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
void LinearSolver::solve() {
    impl_->solve();
}

}  // namespace ostra
