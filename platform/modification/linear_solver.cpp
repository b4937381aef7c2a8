#include "platform/modification/linear_solver.h"

#include <cmath>

#include <Eigen/SparseCholesky>
#include <absl/strings/str_cat.h>

#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/timer.h"
#include "platform/modification/conjugate_gradient.h"

namespace ostra {
namespace {

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Triplet = Eigen::Triplet<double, int>;

[[noreturn]] void fail(const std::string& message) {
    throw OpenOstraPlatformException("Modification", absl::StrCat("[LinearSolver] ", message));
}

// The least-squares problem restricted to the free variables: minimise
// |A x - b|^2 where locked columns have been moved into b.
struct FreeSystem {
    SparseMatrix matrix;
    Eigen::VectorXd rhs;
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
        coefficients_.clear();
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
        if (row >= nb_rows()) fail(absl::StrCat("right-hand side row ", row, " out of range"));
        rhs_[row] += value;
    }

    void set_variable(index_t index, double value) { values_.at(index) = value; }
    void lock_variable(index_t index) { locked_.at(index) = 1; }
    bool is_variable_locked(index_t index) const { return locked_.at(index) != 0; }
    double variable(index_t index) const { return values_.at(index); }

    void solve() {
        const Timer timer;
        auto system = free_system();
        if (system.free_variables.empty()) return;
        SparseMatrix normal = SparseMatrix(system.matrix.transpose()) * system.matrix;
        Eigen::VectorXd start(system.free_variables.size());
        for (std::size_t i = 0; i < system.free_variables.size(); ++i) {
            start[i] = values_[system.free_variables[i]];
        }
        // Solving for the correction from the starting values makes the
        // minimum-norm correction, i.e. the minimiser closest to the start,
        // the answer when the minimiser is not unique.
        const Eigen::VectorXd residual =
            system.matrix.transpose() * system.rhs - normal * start;
        system.matrix = SparseMatrix{};
        Logger::debug("[LinearSolver] Normal equations of ", system.free_variables.size(),
                      " variables built in ", timer.duration());
        const Eigen::VectorXd correction = options_.method == LinearSolverMethod::cholesky
                                               ? solve_cholesky(normal, residual)
                                               : solve_conjugate_gradient(normal, residual);
        for (std::size_t i = 0; i < system.free_variables.size(); ++i) {
            const double value = start[i] + correction[i];
            if (!std::isfinite(value)) fail("the solution is not finite");
            values_[system.free_variables[i]] = value;
        }
    }

private:
    FreeSystem free_system() const {
        FreeSystem system;
        std::vector<int> free_index(values_.size(), -1);
        for (index_t v = 0; v < values_.size(); ++v) {
            if (locked_[v] != 0) continue;
            free_index[v] = static_cast<int>(system.free_variables.size());
            system.free_variables.push_back(v);
        }
        system.rhs = Eigen::Map<const Eigen::VectorXd>(rhs_.data(), rhs_.size());
        std::vector<Triplet> triplets;
        triplets.reserve(coefficients_.size());
        for (const auto& coefficient : coefficients_) {
            const int column = free_index[coefficient.column];
            if (column < 0) {
                system.rhs[coefficient.row] -= coefficient.value * values_[coefficient.column];
            } else {
                triplets.emplace_back(static_cast<int>(coefficient.row), column,
                                      coefficient.value);
            }
        }
        system.matrix.resize(static_cast<int>(rhs_.size()),
                             static_cast<int>(system.free_variables.size()));
        system.matrix.setFromTriplets(triplets.begin(), triplets.end());
        return system;
    }

    Eigen::VectorXd solve_conjugate_gradient(SparseMatrix& normal,
                                             const Eigen::VectorXd& rhs) const {
        const auto size = static_cast<index_t>(rhs.size());
        const index_t max_iterations = options_.max_iterations != 0
                                           ? options_.max_iterations
                                           : std::max<index_t>(1000, 2 * size);
        const Timer timer;
        // The normal matrix is symmetric: its column-major storage is its
        // row-major storage too.
        normal.makeCompressed();
        const detail::RowMajorView rows{normal.rows(), normal.cols(), normal.nonZeros(),
                                        normal.outerIndexPtr(), normal.innerIndexPtr(),
                                        normal.valuePtr()};
        Eigen::VectorXd correction;
        const auto result = detail::solve_conjugate_gradient(rows, rhs, options_.tolerance,
                                                             max_iterations, correction);
        Logger::debug("[LinearSolver] Conjugate gradients: ", result.iterations,
                      " iterations, relative residual ", result.relative_residual, " in ",
                      timer.duration());
        return correction;
    }

    static Eigen::VectorXd solve_cholesky(SparseMatrix& normal, const Eigen::VectorXd& rhs) {
        // A tiny diagonal shift keeps the factorisation defined on singular
        // systems; it pulls free directions towards a zero correction.
        double largest = 0;
        for (int i = 0; i < normal.cols(); ++i) largest = std::max(largest, normal.coeff(i, i));
        const double shift = 1e-12 * std::max(largest, 1.);
        for (int i = 0; i < normal.cols(); ++i) normal.coeffRef(i, i) += shift;
        Eigen::SimplicialLDLT<SparseMatrix> solver;
        solver.compute(normal);
        if (solver.info() != Eigen::Success) fail("the factorisation failed");
        return solver.solve(rhs);
    }

    LinearSolverOptions options_;
    std::vector<double> values_;
    std::vector<std::uint8_t> locked_;
    std::vector<double> rhs_;
    std::vector<Coefficient> coefficients_;
};

LinearSolver::LinearSolver(index_t nb_variables, LinearSolverOptions options)
    : impl_(std::make_unique<Impl>(nb_variables, options)) {}
LinearSolver::~LinearSolver() = default;
LinearSolver::LinearSolver(LinearSolver&&) noexcept = default;
LinearSolver& LinearSolver::operator=(LinearSolver&&) noexcept = default;

index_t LinearSolver::nb_variables() const { return impl_->nb_variables(); }
index_t LinearSolver::nb_rows() const { return impl_->nb_rows(); }
void LinearSolver::create_system(index_t nb_rows) { impl_->create_system(nb_rows); }
void LinearSolver::add_coefficient(const Coefficient& coefficient) {
    impl_->add_coefficient(coefficient);
}
void LinearSolver::add_rhs(index_t row, double value) { impl_->add_rhs(row, value); }
void LinearSolver::set_variable(index_t index, double value) {
    impl_->set_variable(index, value);
}
void LinearSolver::lock_variable(index_t index) { impl_->lock_variable(index); }
bool LinearSolver::is_variable_locked(index_t index) const {
    return impl_->is_variable_locked(index);
}
double LinearSolver::variable(index_t index) const { return impl_->variable(index); }
void LinearSolver::solve() { impl_->solve(); }

}  // namespace ostra
