#include "frame_field/frame_field_smoother.h"

#include "frame_field/frame_field_smoother_constraints.h"
#include "frame_field/frame_harmonics.h"
#include "platform/core/basic/index_loop.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/solvers/laplacian_block_solver.h"

namespace ostra {
namespace {

constexpr index_t NB_COEFFICIENTS = 9;

using HarmonicSolver = LaplacianBlockSolver<NB_COEFFICIENTS>;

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
        solver_ = std::make_unique<HarmonicSolver>(
            solid_.nb_vertices(), edges.nb_edges(),
            [&edges](index_t e) { return edges.edge_vertices(e); });
        add_constraint_terms();
        compute_initial_guess();
        solver_->solve();
        Logger::trace("[FrameFieldSmoother] Saving result");
        save_frames();
        Logger::trace("[FrameFieldSmoother] Completed in ", timer.duration());
    }

private:
    // The least-squares system has one row per edge and coefficient (the
    // harmonics of its two vertices should be equal) and, per record i with
    // s = 100·weight, nine rows
    //   s·(h + √(5/12)·(x·R·e0 + y·R·e8)) = s·√(7/12)·R·e4,
    // h being the vertex's harmonic and (x, y) the record's two free
    // variables: the harmonic of a frame with one axis along the direction,
    // turned about it by an angle that (x, y) encodes (the unit-circle
    // condition on (x, y) is dropped to keep the system linear). The free
    // variables appear in their record's rows only, so they are eliminated
    // exactly: with P = [R·e0, R·e8] and Π = P(PᵀP)⁻¹Pᵀ, the record adds
    //   s²·|(I − Π)(h − √(7/12)·R·e4)|²
    // to the vertex. What remains is the edge Laplacian shared by the nine
    // coefficients plus one 9×9 term per constrained vertex.
    void add_constraint_terms() {
        const auto& tables = frame_harmonic_tables();
        for (const auto& record : normal_constraints_) {
            const auto scale = 100. * record.weight;
            const auto rotation = direction_rotation(record.direction);
            const auto p = rotation * tables.e0;
            const auto q = rotation * tables.e8;
            const auto target = rotation * tables.e4 * tables.sqrt_7_12;
            const double pp = p.dot(p), pq = p.dot(q), qq = q.dot(q);
            const double determinant = pp * qq - pq * pq;
            HarmonicSolver::BlockMatrix quadratic;
            for (index_t i = 0; i < NB_COEFFICIENTS; ++i) {
                for (index_t j = 0; j < NB_COEFFICIENTS; ++j) {
                    const double projection =
                        (qq * p[i] * p[j] - pq * (p[i] * q[j] + q[i] * p[j]) +
                         pp * q[i] * q[j]) /
                        determinant;
                    quadratic[NB_COEFFICIENTS * i + j] =
                        scale * scale * ((i == j ? 1. : 0.) - projection);
                }
            }
            HarmonicSolver::Block linear{};
            for (index_t i = 0; i < NB_COEFFICIENTS; ++i) {
                for (index_t j = 0; j < NB_COEFFICIENTS; ++j) {
                    linear[i] += quadratic[NB_COEFFICIENTS * i + j] * target[j];
                }
            }
            solver_->add_vertex_term(record.vertex, quadratic, linear);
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
        detail::for_each_index(nb_records, [&](index_t i) {
            const auto& record = normal_constraints_[i];
            harmonics[i] = direction_rotation(record.direction) *
                           frame_harmonic_tables().reference_harmonic;
            points[i] = solid_.point(record.vertex);
        });
        const NNSearch<3> search{std::move(points)};
        detail::for_each_index(solid_.nb_vertices(), [&](index_t v) {
            solver_->set_value(
                v, harmonics[search.closest_neighbor(solid_.point(v))].values());
        });
    }

    void save_frames() {
        detail::for_each_index(solid_.nb_vertices(), [&](index_t v) {
            field_.set_frame(v, project_harmonic(Vector<9>{solver_->value(v)}));
        });
    }

    FrameField& field_;
    const BRep& brep_;
    const TetrahedralSolid<3>& solid_;
    std::vector<NormalConstraint> normal_constraints_;
    FrameFieldSmootherConstraints constraints_;
    std::unique_ptr<HarmonicSolver> solver_;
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
