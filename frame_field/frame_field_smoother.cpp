#include "frame_field/frame_field_smoother.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "frame_field/frame_field_smoother_constraints.h"
#include "frame_field/frame_harmonics.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/modification/linear_solver.h"

namespace ostra {
namespace {

constexpr index_t NB_COEFFICIENTS = 9;

// Calls body(index) for every index below `end`, in parallel.
template <typename Body>
void parallel_for_each_index(index_t end, const Body& body) {
    tbb::parallel_for(tbb::blocked_range<index_t>(0, end),
                      [&body](const tbb::blocked_range<index_t>& range) {
                          for (auto index = range.begin(); index != range.end();
                               ++index) {
                              body(index);
                          }
                      });
}

// The rotation taking the reference frame to one with its third axis along
// `direction`.
SquareMatrix<9> direction_rotation(const Vector<3>& direction) {
    return harmonic_rotation(normal_rotation_angles(direction));
}

}  // namespace

class FrameFieldSmoother::Impl {
public:
    explicit Impl(FrameField& field)
        : field_(field),
          brep_(field.brep()),
          solid_(field.solid()),
          constraints_(brep_) {}

    FrameFieldSmootherConstraints& constraints() { return constraints_; }
    const std::vector<NormalConstraint>& normal_constraints() const {
        return normal_constraints_;
    }

    void smooth_frame_field() {
        const Timer timer;
        Logger::trace("[FrameFieldSmoother] Assembling matrix");
        constraints_.compute_normal_constraints(normal_constraints_);
        const auto& edges = solid_.edges();
        const auto nb_records = static_cast<index_t>(normal_constraints_.size());
        solver_ = std::make_unique<LinearSolver>(NB_COEFFICIENTS * solid_.nb_vertices() +
                                                 2 * nb_records);
        solver_->create_system(NB_COEFFICIENTS * (edges.nb_edges() + nb_records));
        add_smoothness_rows();
        add_constraint_rows();
        compute_initial_guess();
        solver_->solve();
        Logger::trace("[FrameFieldSmoother] Saving result");
        save_frames();
        Logger::trace("[FrameFieldSmoother] Completed in ", timer.duration());
    }

private:
    index_t variable(index_t vertex, index_t coefficient) const {
        return NB_COEFFICIENTS * vertex + coefficient;
    }
    index_t free_variable(index_t record, index_t which) const {
        return NB_COEFFICIENTS * solid_.nb_vertices() + 2 * record + which;
    }

    // Neighbouring harmonics should be equal.
    void add_smoothness_rows() {
        const auto& edges = solid_.edges();
        for (index_t e = 0; e < edges.nb_edges(); ++e) {
            const auto& vertices = edges.edge_vertices(e);
            for (index_t j = 0; j < NB_COEFFICIENTS; ++j) {
                const auto row = NB_COEFFICIENTS * e + j;
                solver_->add_coefficient(row, variable(vertices[0], j), -1.);
                solver_->add_coefficient(row, variable(vertices[1], j), 1.);
            }
        }
    }

    // h = √(7/12)·R·e4 − √(5/12)·(x·R·e0 + y·R·e8) is the harmonic of a frame
    // with one axis along the direction, turned about it by an angle that
    // (x, y) encodes; the unit-circle condition on (x, y) is dropped to keep
    // the system linear.
    void add_constraint_rows() {
        const auto& tables = frame_harmonic_tables();
        index_t row = NB_COEFFICIENTS * solid_.edges().nb_edges();
        for (index_t i = 0; i < normal_constraints_.size(); ++i) {
            const auto& record = normal_constraints_[i];
            const auto scale = 100. * record.weight;
            const auto rotation = direction_rotation(record.direction);
            const auto r_e0 = rotation * tables.e0;
            const auto r_e4 = rotation * tables.e4;
            const auto r_e8 = rotation * tables.e8;
            for (index_t j = 0; j < NB_COEFFICIENTS; ++j, ++row) {
                solver_->add_coefficient(row, variable(record.vertex, j), scale);
                solver_->add_coefficient(row, free_variable(i, 0),
                                         r_e0[j] * scale * tables.sqrt_5_12);
                solver_->add_coefficient(row, free_variable(i, 1),
                                         r_e8[j] * scale * tables.sqrt_5_12);
                solver_->add_rhs(row, r_e4[j] * tables.sqrt_7_12 * scale);
            }
        }
    }

    // Every vertex starts from the harmonic of its nearest constrained vertex;
    // the free variables get no starting value.
    void compute_initial_guess() {
        Logger::trace("[FrameFieldSmoother] Computing initial guess");
        // Without any record there is nothing to start from: the solver's
        // default starting values serve.
        if (normal_constraints_.empty()) return;
        const auto nb_records = static_cast<index_t>(normal_constraints_.size());
        std::vector<Vector<9>> harmonics(nb_records);
        std::vector<Point<3>> points(nb_records);
        parallel_for_each_index(nb_records, [&](index_t i) {
            const auto& record = normal_constraints_[i];
            harmonics[i] = direction_rotation(record.direction) *
                           frame_harmonic_tables().reference_harmonic;
            points[i] = solid_.point(record.vertex);
        });
        const NNSearch<3> search{std::move(points)};
        parallel_for_each_index(solid_.nb_vertices(), [&](index_t v) {
            const auto& harmonic = harmonics[search.closest_neighbor(solid_.point(v))];
            for (index_t j = 0; j < NB_COEFFICIENTS; ++j) {
                solver_->set_variable(variable(v, j), harmonic[j]);
            }
        });
    }

    void save_frames() {
        parallel_for_each_index(solid_.nb_vertices(), [&](index_t v) {
            Vector<9> harmonic;
            for (index_t j = 0; j < NB_COEFFICIENTS; ++j) {
                harmonic[j] = solver_->variable(variable(v, j));
            }
            field_.set_frame(v, project_harmonic(harmonic));
        });
    }

    FrameField& field_;
    const BRep& brep_;
    const TetrahedralSolid<3>& solid_;
    std::vector<NormalConstraint> normal_constraints_;
    FrameFieldSmootherConstraints constraints_;
    std::unique_ptr<LinearSolver> solver_;
};

FrameFieldSmoother::FrameFieldSmoother(FrameField& field)
    : impl_(std::make_unique<Impl>(field)) {}
FrameFieldSmoother::~FrameFieldSmoother() = default;

void FrameFieldSmoother::smooth_frame_field() {
    impl_->smooth_frame_field();
}

const std::vector<NormalConstraint>& FrameFieldSmoother::normal_constraints() const {
    return impl_->normal_constraints();
}

void FrameFieldSmoother::add_brep_constraint(double weight) {
    add_lines_constraint(weight);
    add_surfaces_constraint(weight);
}

void FrameFieldSmoother::add_lines_constraint(double weight) {
    impl_->constraints().add_lines(weight);
}

void FrameFieldSmoother::add_surfaces_constraint(double weight) {
    impl_->constraints().add_surfaces(weight);
}

void FrameFieldSmoother::add_line_constraint(const Line3D& line, double weight) {
    impl_->constraints().add_component(line, weight);
}

void FrameFieldSmoother::add_surface_constraint(const Surface3D& surface, double weight) {
    impl_->constraints().add_component(surface, weight);
}

void FrameFieldSmoother::add_line_vertex_constraint(const Line3D& line, index_t vertex,
                                                    double weight) {
    impl_->constraints().add_vertex(line.component_id(), vertex, weight);
}

void FrameFieldSmoother::add_surface_vertex_constraint(const Surface3D& surface,
                                                       index_t vertex, double weight) {
    impl_->constraints().add_vertex(surface.component_id(), vertex, weight);
}

void FrameFieldSmoother::add_gradient_constraint(std::string_view attribute_name,
                                                 double weight) {
    impl_->constraints().add_gradient(attribute_name, weight);
}

}  // namespace ostra
