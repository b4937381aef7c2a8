#include "frame_field/frame_field_parameterization.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "frame_field/cell_hexes.h"
#include "frame_field/element_model_jacobian.h"
#include "frame_field/hexes_filter.h"
#include "frame_field/hexes_to_brep.h"
#include "frame_field/layer_hexes.h"
#include "frame_field/ostra_hybrid_frame_field_exception.h"
#include "frame_field/shared_facet_settling.h"
#include "frame_field/singular_tetrahedra.h"
#include "frame_field/vertex_edges.h"
#include "frame_field/well_hexes.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/index_loop.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/timer.h"
#include "platform/core/geometry/frame_transform.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/hybrid_solid_file.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/blocks_volume.h"
#include "platform/remeshing/scaled_metric.h"
#include "platform/solvers/linear_solver.h"

namespace ostra {
namespace {

// cos(π/8): frame axes within 22.5° of a surface normal get an integer
// parameter on the surface.
constexpr double lock_cosine = 0.9238795325112867;
constexpr double closing_tolerance = 1e-6;

Point<3> rounded(const Point<3>& point) {
    return Point<3>{{std::round(point[0]), std::round(point[1]), std::round(point[2])}};
}

}  // namespace

class FrameFieldParameterization::Impl {
public:
    Impl(FrameField& field, const Metric<3>& metric,
         const ParameterizationOptions& options)
        : options_(options),
          field_(field),
          metric_(metric),
          brep_(field.brep()),
          solid_(field.solid()),
          corners_(solid_.polyhedron_attribute_manager()
                       .find_or_create_attribute<VariableAttribute, CornerParameters>(
                           corners_attribute_name, CornerParameters{})),
          singularities_(enabled_facets(solid_)
                             .facets()
                             .facet_attribute_manager()
                             .find_or_create_attribute<VariableAttribute, bool>(
                                 singularities_attribute_name, false)),
          vertex_search_(solid_.points()) {}

    ~Impl() {
        // A frame direction of zero length cannot be normalized; it already
        // failed the parameterization, whose error is the one the caller must
        // get, so this one is only logged (throwing here would end the process).
        try {
            field_.normalize();
        } catch (const std::exception& error) {
            Logger::warn("[FrameFieldParameterization] Frames left unnormalized: ",
                         error.what());
        }
        solid_.polyhedron_attribute_manager().delete_attribute(corners_attribute_name);
        solid_.facets().facet_attribute_manager().delete_attribute(
            singularities_attribute_name);
    }

    void compute_parameterization() { compute_sizes(options_.size_factors.size()); }

    void compute_first_size() { compute_sizes(1); }

    bool search_further_sizes() {
        if (!search_ || search_->done) return false;
        const double factor = search_->kept->factor;
        const Timer timer;
        search_sizes(options_.size_factors.size());
        Logger::trace("[FrameFieldParameterization] Further sizes searched in ",
                      timer.duration());
        return search_->kept->factor != factor;
    }

    ExtractedElements extract_elements() const {
        const Timer timer;
        Logger::trace("[FrameFieldParameterization] Extracting elements");
        // The size search already extracted the kept factor's elements to
        // measure them; a later call extracts again.
        auto elements = measured_ ? std::move(*measured_) : build_elements();
        measured_.reset();
        save_hexes_snapshot(*elements.hexes);
        Logger::trace("[FrameFieldParameterization] Extraction completed in ",
                      timer.duration());
        return std::move(elements.model);
    }

private:
    // Solves, or starts the size search with its first `nb_factors` factors.
    void compute_sizes(std::size_t nb_factors) {
        const Timer timer;
        if (options_.size_factors.empty()) {
            solve_parameterization();
        } else {
            search_.emplace(SizeSearch{field_frames(), tetrahedra_volume()});
            measured_.reset();
            search_sizes(nb_factors);
        }
        Logger::trace("[FrameFieldParameterization] Parameterization completed in ",
                      timer.duration());
    }

    struct SavedParameterization {
        double factor;
        std::vector<CornerParameters> corners;
        std::vector<char> singular;
    };

    struct SizeSearch {
        std::vector<Frame<3>> frames;
        double solid_volume;
        std::optional<SavedParameterization> kept{};
        double kept_volume{0.};
        std::size_t next_factor{0};
        // A factor covered nearly all.
        bool done{false};
    };

    // Solves with the metric scaled by each size factor in turn and keeps the
    // parameterization whose element model covers the most volume, a later
    // factor only when it covers 3 % of the blocks' volume more than the one
    // kept, and stops early at one that covers nearly all. Smaller cells cost
    // the remesh, which a small gain does not pay for: the disk with holes at
    // 0.1 covers 0.1 % more at 0.9 of the size, the nested spheres at 0.1
    // 2.5 % more at 0.95 of it, and their remeshes keep 3.2 points less of
    // hexahedra each.
    // A factor after the first whose extraction fails is passed over. Every
    // solve starts from the frames as they came, and the field is left as
    // the kept solve left it: the rounding of scaling frames back and forth
    // would otherwise move the parameterization, which small changes can
    // move by whole cells, away from the one measured. The kept factor's
    // elements are the ones extract_elements() gives: extracting them again
    // would cost as much as measuring them.
    // This goes on with the factors before `end`.
    void search_sizes(std::size_t end) {
        constexpr double nearly_all = 0.995, least_gain = 0.03;
        auto& search = *search_;
        for (; search.next_factor < end && !search.done; ++search.next_factor) {
            const double factor = options_.size_factors[search.next_factor];
            metric_.set_factor(factor);
            if (search.kept) {
                clear_attributes();
                set_field_frames(search.frames);
            }
            solve_parameterization();
            std::optional<Elements> elements;
            try {
                elements = build_elements();
            } catch (const OstraHybridFrameFieldException& error) {
                if (!search.kept) throw;
                Logger::trace("[FrameFieldParameterization] Size factor ", factor,
                              " passed over: ", error.what());
                continue;
            }
            const double volume = blocks_volume(elements->model.brep);
            Logger::trace("[FrameFieldParameterization] Size factor ", factor,
                          ": hexahedra cover ", volume / search.solid_volume,
                          " of the volume");
            if (!search.kept || volume > search.kept_volume + least_gain * search.solid_volume) {
                search.kept_volume = volume;
                search.kept = save_attributes(factor);
                measured_ = std::move(elements);
            }
            search.done = volume >= nearly_all * search.solid_volume;
        }
        if (search.kept->factor == metric_.factor()) return;
        restore_attributes(*search.kept);
        set_field_frames(search.frames);
        field_.apply_inverse_metric(metric_);
    }

    std::vector<Frame<3>> field_frames() const {
        std::vector<Frame<3>> frames;
        frames.reserve(solid_.nb_vertices());
        for (index_t v = 0; v < solid_.nb_vertices(); ++v) frames.push_back(frame(v));
        return frames;
    }

    void set_field_frames(const std::vector<Frame<3>>& frames) {
        for (index_t v = 0; v < solid_.nb_vertices(); ++v) field_.set_frame(v, frames[v]);
    }

    SavedParameterization save_attributes(double factor) const {
        SavedParameterization saved{factor, {}, {}};
        saved.corners.reserve(solid_.nb_polyhedra());
        for (index_t t = 0; t < solid_.nb_polyhedra(); ++t)
            saved.corners.push_back(corners_->value(t));
        saved.singular.reserve(solid_.facets().nb_facets());
        for (index_t f = 0; f < solid_.facets().nb_facets(); ++f)
            saved.singular.push_back(singularities_->value(f) ? 1 : 0);
        return saved;
    }

    void restore_attributes(const SavedParameterization& saved) {
        metric_.set_factor(saved.factor);
        for (index_t t = 0; t < solid_.nb_polyhedra(); ++t)
            corners_->set_value(t, saved.corners[t]);
        for (index_t f = 0; f < solid_.facets().nb_facets(); ++f)
            singularities_->set_value(f, saved.singular[f] != 0);
    }

    // A solve only sets the facets it finds singular and the charts of the
    // other tetrahedra: another solve starts from none.
    void clear_attributes() {
        for (index_t t = 0; t < solid_.nb_polyhedra(); ++t)
            corners_->set_value(t, CornerParameters{});
        for (index_t f = 0; f < solid_.facets().nb_facets(); ++f)
            singularities_->set_value(f, false);
    }

    double tetrahedra_volume() const {
        double volume = 0.;
        for (index_t t = 0; t < solid_.nb_polyhedra(); ++t)
            volume += solid_.polyhedron_volume(t);
        return volume;
    }

    void solve_parameterization() {
        field_.apply_inverse_metric(metric_);
        WorkingData data{solid_, solver_options()};
        compute_matchings(data);
        compute_edge_targets(data);
        lock_boundaries(data.solver);
        Logger::trace("[FrameFieldParameterization] Assembling matrix");
        add_seam_rows(data);
        // Computed again for the jumps: the solves need the memory more.
        data.edge_targets = {};
        solve_with_renormalization(data.solver);
        // Releases the rows and the multigrid that the rounds kept.
        data.solver.create_system(0);
        Logger::trace("[FrameFieldParameterization] Saving result");
        read_vertex_parameters(data);
        compute_edge_targets(data);
        compute_edge_jumps(data);
        mark_singular_facets(data);
        write_corner_parameters(data);
    }

    // The element model and the hexahedra it was built from, which the
    // debug snapshot shows.
    struct Elements {
        ExtractedElements model;
        std::unique_ptr<HybridSolid<3>> hexes;
    };

    Elements build_elements() const {
        field_.apply_metric(metric_);
        auto set = extract_hexes();
        if (options_.min_element_jacobian > 0. || options_.max_element_departure > 0.) {
            auto model = detail::build_element_model_above(
                field_, set,
                {options_.min_element_jacobian, options_.max_element_departure});
            return {std::move(model), std::move(set.hexes)};
        }
        auto hexes = copied(*set.hexes);
        return {detail::build_element_model(field_, std::move(set)), std::move(hexes)};
    }

    static std::unique_ptr<HybridSolid<3>> copied(const HybridSolid<3>& hexes) {
        auto copy = HybridSolid<3>::create();
        HybridSolidBuilder<3>::create(*copy)->copy(hexes);
        return copy;
    }

    void save_hexes_snapshot(const HybridSolid<3>& hexes) const {
        const auto path = (options_.snapshot_folder / "hexes.vx_hso3d").string();
        const auto factor = options_.snapshot_to_model_units;
        if (factor == 1.) {
            save_hybrid_solid(hexes, path);
            return;
        }
        auto scaled = copied(hexes);
        auto builder = HybridSolidBuilder<3>::create(*scaled);
        for (index_t vertex = 0; vertex < hexes.nb_vertices(); ++vertex) {
            builder->set_point(vertex, hexes.point(vertex) * factor);
        }
        save_hybrid_solid(*scaled, path);
    }

    detail::HexSet extract_hexes() const {
        const detail::HexesFilterOptions filtering{
            .settle_each_crossing_once = options_.settle_each_crossing_once,
            .settle_crossings_by_count = options_.settle_crossings_by_count,
            .settle_folded_pairs = options_.settle_folded_pairs,
            .check_all_facets = options_.check_all_facets,
            .weld_share = options_.weld_share,
            .min_scaled_jacobian = options_.min_scaled_jacobian};
        auto set = detail::build_cell_hexes(
            field_, {options_.same_cell_share, options_.singular_margin,
                     options_.corner_reach, options_.reach_chord_share});
        detail::filter_hexes(field_, set, filtering);
        for (index_t pass = 0; pass < options_.nb_layer_passes; ++pass) {
            detail::add_layer_hexes(field_, vertex_search_, set,
                                    {options_.layer_vertex_reach});
            detail::filter_hexes(field_, set, filtering);
        }
        const auto wells = detail::add_well_hexes(field_, metric_, set);
        if (!wells.empty()) detail::filter_hexes_against(field_, set, wells, filtering);
        if (options_.settle_shared_facets) detail::settle_shared_facets(set);
        return set;
    }

    // Matchings and jumps are kept per edge and direction: entry 2e goes from
    // the edge's first vertex to its second, entry 2e + 1 back. Each is asked
    // for by several facets and tetrahedra.
    struct WorkingData {
        WorkingData(const TetrahedralSolid<3>& solid, const LinearSolverOptions& options)
            : vertex_parameters(solid.nb_vertices()),
              solver(6 * solid.nb_vertices(), options),
              matchings(2 * solid.edges().nb_edges()) {}

        index_t directed(index_t from, index_t to) const {
            const auto joining = vertex_edges->joining(from, to);
            return 2 * joining.edge + (joining.forward ? 0 : 1);
        }

        std::vector<Point<3>> vertex_parameters;
        std::vector<Point<3>> edge_targets;
        LinearSolver solver;
        std::vector<std::optional<FrameTransform<3>>> matchings;
        // Made after the solves, which need the most memory.
        std::optional<detail::VertexEdges> vertex_edges;
        std::vector<Point<3>> jumps;
    };

    void compute_matchings(WorkingData& data) const {
        const auto& edges = solid_.edges();
        detail::for_each_index(edges.nb_edges(), [&](index_t e) {
            const auto [a, b] = edges.edge_vertices(e);
            data.matchings[2 * e].emplace(frame(a), frame(b));
            data.matchings[2 * e + 1].emplace(frame(b), frame(a));
        });
    }

    static const TetrahedralSolid<3>& enabled_facets(const TetrahedralSolid<3>& solid) {
        solid.enable_facets();
        return solid;
    }

    const Frame<3>& frame(index_t vertex) const { return field_.frame(vertex); }

    // The edge vector measured with the average of the two matched frames.
    void compute_edge_targets(WorkingData& data) const {
        const auto& edges = solid_.edges();
        data.edge_targets.resize(edges.nb_edges());
        detail::for_each_index(edges.nb_edges(), [&](index_t e) {
            const auto [a, b] = edges.edge_vertices(e);
            const auto matched = frame(a) + data.matchings[2 * e]->apply(frame(b));
            const Vector<3> edge{solid_.point(a), solid_.point(b)};
            data.edge_targets[e] = (matched * edge) / 2.;
        });
    }

    static void lock(LinearSolver& solver, index_t vertex, local_index_t axis) {
        const index_t real = 6 * vertex + 2 * axis;
        solver.set_variable(real, 1.);
        solver.set_variable(real + 1, 0.);
        solver.lock_variable(real);
        solver.lock_variable(real + 1);
    }

    void lock_boundaries(LinearSolver& solver) const {
        for (const auto& surface : brep_.surfaces()) {
            const auto& mesh = surface.mesh();
            for (index_t i = 0; i < mesh.nb_vertices(); ++i) {
                const auto normal = mesh.polygon_vertex_normal(i);
                if (!normal) continue;
                const auto v = brep_.unique_vertex({surface.component_id(), i});
                for (local_index_t k = 0; k < 3; ++k) {
                    const auto& direction = frame(v).direction(k);
                    const auto unit = direction / direction.length();
                    if (std::fabs(unit.dot(*normal)) > lock_cosine) lock(solver, v, k);
                }
            }
        }
        for (const auto& corner : brep_.corners()) {
            const auto v = brep_.unique_vertex({corner.component_id(), 0});
            for (local_index_t k = 0; k < 3; ++k) lock(solver, v, k);
        }
    }

    // e^(iθ)·z(a, k) − z(b, h) = 0, or − conj(z(b, h)) when the matched axis
    // is flipped: u(a, k) + τ[k] ≡ s·u(b, h) modulo 1.
    void add_seam_rows(WorkingData& data) const {
        const auto& edges = solid_.edges();
        const index_t nb_rows = 6 * edges.nb_edges();
        auto& solver = data.solver;
        solver.create_system(nb_rows);
        index_t nb_added = 0;
        for (index_t e = 0; e < edges.nb_edges(); ++e) {
            const auto [a, b] = edges.edge_vertices(e);
            const auto& matching = *data.matchings[2 * e];
            const auto& target = data.edge_targets[e];
            for (local_index_t k = 0; k < 3; ++k) {
                const double theta = (target[k] + target[k]) * std::numbers::pi;
                const auto h = matching.direction(k);
                const double s = matching.orientation(h);
                const index_t row = 6 * e + 2 * k;
                const index_t za = 6 * a + 2 * k;
                const index_t zb = 6 * b + 2 * h;
                solver.add_coefficient({row, za, std::cos(theta)});
                solver.add_coefficient({row, za + 1, -std::sin(theta)});
                solver.add_coefficient({row + 1, za, std::sin(theta)});
                solver.add_coefficient({row + 1, za + 1, std::cos(theta)});
                solver.add_coefficient({row, zb, -1.});
                solver.add_coefficient({row + 1, zb + 1, -s});
                nb_added += 2;
            }
        }
        if (nb_added != nb_rows) {
            throw OstraHybridFrameFieldException{
                nullptr, 1,
                "[FrameFieldParameterization::initialize_frame_field] Wrong number of "
                "rows"};
        }
    }

    void solve_with_renormalization(LinearSolver& solver) const {
        const index_t rounds = options_.renormalization_rounds;
        if (rounds > 0 && options_.renormalization_tolerance > 0.)
            solver.set_tolerance(options_.renormalization_tolerance);
        solver.solve();
        for (index_t round = 0; round < rounds; ++round) {
            pull_to_unit_modulus(solver);
            if (round + 1 == rounds) solver.set_tolerance(options_.solver.tolerance);
            solver.solve();
        }
    }

    // The renormalization rounds solve the seams again with pulls that move:
    // the solver keeps the seams and its multigrid between them.
    LinearSolverOptions solver_options() const {
        auto options = options_.solver;
        options.keep_system = options_.renormalization_rounds > 0;
        return options;
    }

    // Pulls every free unknown toward unit modulus at its current phase,
    // weighted by renormalization_weight against the seams' 1: without the
    // pulls the least-squares solution shrinks toward zero wherever the seams
    // cannot all hold, and the phases read there are noise. An unknown whose
    // modulus vanished has no phase and is not pulled.
    void pull_to_unit_modulus(LinearSolver& solver) const {
        const double weight = options_.renormalization_weight;
        for (index_t real = 0; real < 6 * solid_.nb_vertices(); real += 2) {
            if (solver.is_variable_locked(real)) continue;
            const double x = solver.variable(real), y = solver.variable(real + 1);
            const double modulus = std::hypot(x, y);
            const double pull = modulus < 1e-12 ? 0. : weight;
            solver.set_pull(real, pull, pull == 0. ? 0. : weight * x / modulus);
            solver.set_pull(real + 1, pull, pull == 0. ? 0. : weight * y / modulus);
        }
    }

    void read_vertex_parameters(WorkingData& data) const {
        const auto& solver = data.solver;
        for (index_t v = 0; v < solid_.nb_vertices(); ++v) {
            for (local_index_t k = 0; k < 3; ++k) {
                const index_t real = 6 * v + 2 * k;
                if (solver.is_variable_locked(real)) continue;
                data.vertex_parameters[v].set_value(
                    k, std::atan2(solver.variable(real + 1), solver.variable(real)) /
                           (2. * std::numbers::pi));
            }
        }
    }

    // The integer offset carrying parameters of b's chart (in a's axes) into
    // a's chart, for both directions of every edge.
    void compute_edge_jumps(WorkingData& data) const {
        const auto& edges = solid_.edges();
        data.vertex_edges.emplace(solid_);
        data.jumps.resize(2 * edges.nb_edges());
        detail::for_each_index(edges.nb_edges(), [&](index_t e) {
            const auto [a, b] = edges.edge_vertices(e);
            const auto& target = data.edge_targets[e];
            const auto& forward = *data.matchings[2 * e];
            const auto& backward = *data.matchings[2 * e + 1];
            const auto& u = data.vertex_parameters;
            data.jumps[2 * e] = rounded(u[a] - forward.apply(u[b]) + target);
            // The target is measured along the axes of the edge's first
            // vertex: from b, it is turned into b's axes before being reversed.
            data.jumps[2 * e + 1] =
                rounded(u[b] - backward.apply(u[a]) + backward.apply(target) * -1.);
        });
    }

    bool is_singular(const WorkingData& data,
                     const PolyhedronFacetVertices& vertices) const {
        // The matchings compose around the facet as M(q0, q1)·M(q1, q2)·M(q2, q0):
        // the last one is applied first. Applied from q0 on, the product is
        // taken in reverse and differs from the identity for a field whose
        // frames close up through matchings about different axes.
        // Directed edge j goes from vertex j to vertex j + 1 (mod 3).
        std::array<index_t, 3> directed;
        for (local_index_t j = 0; j < 3; ++j)
            directed[j] = data.directed(vertices[j], vertices[(j + 1) % 3]);
        Frame<3> rotation;
        for (local_index_t j = 3; j-- > 0;) {
            rotation = data.matchings[directed[j]]->apply(rotation);
        }
        for (local_index_t k = 0; k < 3; ++k) {
            if (std::fabs(rotation.direction(k)[k] - 1.) > closing_tolerance) return true;
        }
        if (options_.judge_charts_by_orientation) return false;
        // From vertex 0 to vertex 2: the last directed edge reversed.
        const auto zero_to_two = directed[2] ^ 1U;
        const auto closure =
            Vector<3>{data.jumps[directed[0]]} +
            data.matchings[directed[0]]->apply(Vector<3>{data.jumps[directed[1]]}) -
            Vector<3>{data.jumps[zero_to_two]};
        for (local_index_t k = 0; k < 3; ++k) {
            if (std::fabs(closure[k]) > closing_tolerance) return true;
        }
        return false;
    }

    // Tested in parallel, marked in index order (the attribute's booleans
    // may share bytes).
    void mark_singular_facets(const WorkingData& data) const {
        const auto& facets = solid_.facets();
        std::vector<char> singular(facets.nb_facets(), 0);
        detail::for_each_index(facets.nb_facets(), [&](index_t f) {
            singular[f] = is_singular(data, facets.facet_vertices(f)) ? 1 : 0;
        });
        for (index_t f = 0; f < facets.nb_facets(); ++f) {
            if (singular[f] != 0) singularities_->set_value(f, true);
        }
    }

    // Each chart is computed once: judged by orientation, the charts written
    // are checked, and the tetrahedra that an inverted one makes singular
    // drop theirs again (nothing reads the chart of a singular tetrahedron).
    void write_corner_parameters(const WorkingData& data) const {
        const auto singular = detail::singular_tetrahedra(solid_, *singularities_);
        detail::for_each_index(solid_.nb_polyhedra(), [&](index_t t) {
            if (!singular[t]) corners_->set_value(t, chart(data, t));
        });
        if (!options_.judge_charts_by_orientation) return;
        mark_inverted_charts(singular);
        const auto now_singular = detail::singular_tetrahedra(solid_, *singularities_);
        detail::for_each_index(solid_.nb_polyhedra(), [&](index_t t) {
            if (now_singular[t] && !singular[t])
                corners_->set_value(t, CornerParameters{});
        });
    }

    // Every corner's parameters re-expressed in the axes of local vertex 0 and
    // shifted by the jump into its chart.
    CornerParameters chart(const WorkingData& data, index_t tetrahedron) const {
        const auto r0 = solid_.polyhedron_vertex({tetrahedron, 0});
        CornerParameters corners;
        corners[0] = data.vertex_parameters[r0];
        for (local_index_t j = 1; j < 4; ++j) {
            const auto rj = solid_.polyhedron_vertex({tetrahedron, j});
            const auto directed = data.directed(r0, rj);
            corners[j] = data.matchings[directed]->apply(data.vertex_parameters[rj]) +
                         data.jumps[directed];
        }
        return corners;
    }

    // Marks singular the facets of every tetrahedron whose written chart is
    // inverted.
    void mark_inverted_charts(const std::vector<bool>& singular) const {
        std::vector<char> inverted(solid_.nb_polyhedra(), 0);
        detail::for_each_index(solid_.nb_polyhedra(), [&](index_t t) {
            inverted[t] = !singular[t] && !is_oriented(t, corners_->value(t)) ? 1 : 0;
        });
        for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
            if (inverted[t] == 0) continue;
            for (const auto& vertices : solid_.polyhedron_facets_vertices(t)) {
                singularities_->set_value(
                    solid_.facets().facet_from_vertices(vertices).value(), true);
            }
        }
    }

    // Whether the chart has the orientation of the tetrahedron seen through
    // the frame of its local vertex 0.
    bool is_oriented(index_t tetrahedron, const CornerParameters& corners) const {
        const auto& measure = frame(solid_.polyhedron_vertex({tetrahedron, 0}));
        const auto geometry = solid_.tetrahedron(tetrahedron);
        const double frame_orientation =
            measure.direction(0).cross(measure.direction(1)).dot(measure.direction(2));
        const auto chart_volume =
            OwnerTetrahedron{corners[0], corners[1], corners[2], corners[3]}
                .signed_volume();
        return chart_volume * geometry.signed_volume() * frame_orientation > 0;
    }

    ParameterizationOptions options_;
    FrameField& field_;
    ScaledMetric<3> metric_;
    const BRep& brep_;
    const TetrahedralSolid<3>& solid_;
    std::shared_ptr<VariableAttribute<CornerParameters>> corners_;
    std::shared_ptr<VariableAttribute<bool>> singularities_;
    NNSearch<3> vertex_search_;
    // The size search's elements of the kept factor, until extract_elements()
    // hands them over.
    mutable std::optional<Elements> measured_;
    std::optional<SizeSearch> search_;
};

FrameFieldParameterization::FrameFieldParameterization(FrameField& field,
                                                       const Metric<3>& metric)
    : FrameFieldParameterization(field, metric, ParameterizationOptions{}) {}

FrameFieldParameterization::FrameFieldParameterization(
    FrameField& field, const Metric<3>& metric, const ParameterizationOptions& options)
    : impl_(std::make_unique<Impl>(field, metric, options)) {}

FrameFieldParameterization::~FrameFieldParameterization() = default;

void FrameFieldParameterization::compute_parameterization() {
    impl_->compute_parameterization();
}

void FrameFieldParameterization::compute_first_size() { impl_->compute_first_size(); }

bool FrameFieldParameterization::search_further_sizes() {
    return impl_->search_further_sizes();
}

ExtractedElements FrameFieldParameterization::extract_elements() const {
    return impl_->extract_elements();
}

}  // namespace ostra
