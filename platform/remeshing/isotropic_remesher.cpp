/*
 * Runs the remesher's phases through Impl, to which each public method forwards. Impl owns the
 * sampling data built on the caller's model and metric, a snapshot of the model's shape taken
 * before anything changes, and one record of changed stars passed to every relaxation call.
 * Sampling tags corners first, then fills line stretches, surfaces and blocks in that order.
 * Decimation alternates relaxation with vertex removal, and clean() hands the model back.
 */
#include "platform/remeshing/isotropic_remesher.h"

#include "platform/remeshing/chord_balancing.h"
#include "platform/remeshing/meshed_block_sampler.h"
#include "platform/remeshing/relax_surfaces.h"
#include "platform/remeshing/sample_corners.h"
#include "platform/remeshing/sample_line_step.h"
#include "platform/remeshing/sampling_data.h"
#include "platform/remeshing/surface_sampler_3d.h"

namespace ostra {
namespace {

// Upper bound on relax-then-decimate rounds in decimate(); the loop stops sooner once a round
// removes no vertex.
constexpr index_t DECIMATION_ROUNDS = 3;

// Sums field by field, so the statistics of every line, surface or block add up into one entry per
// dimension.
void add(PointInsertionStatistics& total, const PointInsertionStatistics& more) {
    total.nb_inserted += more.nb_inserted;
    total.nb_snapped += more.nb_snapped;
    total.nb_dropped += more.nb_dropped;
}

// The stretches of a line between tagged vertices (or free ends), each once:
// its first edge at its start and its last edge at its far end.
std::vector<std::pair<EdgeVertex, EdgeVertex>> line_stretches(
    const SamplingData<BRep>& data, const Line3D& line) {
    const auto& model = data.model().brep();
    const auto& mesh = line.mesh();
    const auto is_active = [&](index_t edge) {
        return data.modifier().is_edge_active(line, edge);
    };
    // A vertex ends a stretch when it does not have exactly two active edges (a free end has one,
    // a branching point three or more) or when its model-wide unique vertex is tagged, as corners
    // and inserted vertices are.
    const auto stops_at = [&](index_t vertex) {
        index_t nb_active = 0;
        for (const auto& around : mesh.edges_around_vertex(vertex)) {
            nb_active += is_active(around.edge) ? 1 : 0;
        }
        return nb_active != 2 ||
               data.is_vertex_tagged(model.unique_vertex({line.component_id(), vertex}));
    };
    // Only the first and last edge of each walked stretch are marked: the walk ends on the edge
    // leaving the other stop vertex, so that end is skipped later and each stretch is listed once.
    // A closed loop with no stop vertex yields no stretch.
    std::vector<bool> visited(mesh.nb_edges(), false);
    std::vector<std::pair<EdgeVertex, EdgeVertex>> stretches;
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
        if (!stops_at(vertex)) continue;
        for (const auto& start : mesh.edges_around_vertex(vertex)) {
            if (!is_active(start.edge) || visited[start.edge]) continue;
            visited[start.edge] = true;
            // 1 - vertex_id picks the edge's end away from the stop vertex.
            EdgeVertex current{start.edge,
                               static_cast<local_index_t>(1 - start.vertex_id)};
            // At a non-stop vertex exactly two active edges meet, so the other one is unique; the
            // walk crosses it until it reaches a stop vertex, possibly the start itself on a loop
            // with one tagged vertex.
            while (!stops_at(mesh.edge_vertex(current))) {
                for (const auto& around :
                     mesh.edges_around_vertex(mesh.edge_vertex(current))) {
                    if (around.edge != current.edge && is_active(around.edge)) {
                        current = {around.edge,
                                   static_cast<local_index_t>(1 - around.vertex_id)};
                        break;
                    }
                }
            }
            visited[current.edge] = true;
            // For a one-edge stretch, start.edge equals current.edge and the two local indices
            // name its opposite ends.
            stretches.emplace_back(start, current);
        }
    }
    return stretches;
}

}  // namespace

class IsotropicRemesher::Impl {
public:
    // Members are built in declaration order, so reference_ captures the model before data_ is
    // built around it.
    Impl(BRep& model, const Metric<3>& metric, const IsotropicRemesherOptions& options)
        : model_(model), options_(options), reference_(model), data_(model, metric) {}

    // Corners are tagged first and each insert_* call tags the vertices it places, so stretches
    // stop at corners and the block sampler seeds from vertices tagged before it.
    SamplingStatistics sample() {
        sample_corners(data_);
        SamplingStatistics statistics;
        const auto& model = data_.model().brep();
        for (const auto& line : model.lines()) {
            for (const auto& [start, end] : line_stretches(data_, line)) {
                add(statistics.lines,
                    insert_line_points(
                        data_, line,
                        internal::sample_line_step(data_, line.id(), start, end)));
            }
        }
        for (const auto& surface : model.surfaces()) {
            SurfaceSampler3D sampler{data_, surface};
            add(statistics.surfaces,
                insert_surface_points(data_, surface, sampler.sample()));
        }
        for (const auto& block : model.blocks()) {
            MeshedBlockSampler sampler{data_, block};
            add(statistics.blocks, insert_block_points(data_, block, sampler.sample()));
        }
        return statistics;
    }

    // Old vertices hemmed in by poor elements cannot go without inverting
    // one: relaxing first frees most of them, and each round frees more
    // (relaxing again only where the decimation changed the model).
    DecimationStatistics decimate() {
        // nb_candidates keeps the first round's count, while removals and passes add up over the
        // rounds.
        DecimationStatistics total;
        for (index_t round = 0; round < DECIMATION_ROUNDS; ++round) {
            relax_elements();
            const auto statistics = decimate_once();
            total.nb_candidates =
                round == 0 ? statistics.nb_candidates : total.nb_candidates;
            total.nb_removed += statistics.nb_removed;
            total.nb_passes += statistics.nb_passes;
            if (statistics.nb_removed == 0) break;
        }
        return total;
    }

    DecimationStatistics decimate_once() {
        // A fresh modifier and set of old vertices are built each round, over the sampling model
        // after the previous round.
        BackgroundBRepGeometricConstraintModifier modifier{
            data_.model(), data_.modifier(), data_.builder(),
            BRepGeometricConstraintModifier::Constraints{
                ConstraintModifier::BORDER_CONSTRAINT}};
        const BackgroundBRepAllNonMacroVertex old_vertices{data_.model()};
        return decimate_background_brep(modifier, old_vertices);
    }

    RelaxationStatistics relax() {
        ModelRelaxationStatistics adaptation;
        if (options_.adapt_edge_lengths) {
            adaptation =
                relax_model(data_.model().brep(), data_.modifier(), data_.metric(),
                            reference_, options_.adaptation, changes_);
        }
        // The adaptation's moves and flips add to those of the element relaxation; splits and
        // collapses come from the adaptation alone.
        auto statistics = relax_elements();
        statistics.nb_moves += adaptation.nb_moves;
        statistics.nb_swaps += adaptation.nb_flips;
        statistics.nb_splits = adaptation.nb_splits;
        statistics.nb_collapses = adaptation.nb_collapses;
        return statistics;
    }

    // Each relaxation looks only where the model changed since the last.
    RelaxationStatistics relax_elements() {
        // Blocks are relaxed before surfaces with the same changes_; the result is the block
        // statistics plus the surface moves and swaps.
        const auto& model = data_.model().brep();
        auto statistics = relax_blocks(model, data_.modifier(), changes_);
        const auto surfaces =
            relax_surfaces(model, data_.modifier(), SurfaceRelaxerOptions<3>{}, changes_);
        statistics.nb_moves += surfaces.nb_moves;
        statistics.nb_swaps += surfaces.nb_swaps;
        return statistics;
    }

    // The sampling model is cleaned and released first; chord balancing then edits model_ directly
    // through its own builder, against the shape captured before sampling.
    void clean() {
        data_.clean_model();
        data_.release_model();
        if (!options_.balance_chords) return;
        BRepBuilder builder{model_};
        balance_chords(model_, builder, reference_, ChordBalancingOptions{});
    }

private:
    BRep& model_;
    IsotropicRemesherOptions options_;
    // The model's shape before sampling changes it.
    ReferenceGeometry reference_;
    SamplingData<BRep> data_;
    // Shared by relax_model, relax_blocks and relax_surfaces, in relax() and in each decimation
    // round alike.
    detail::StarChanges changes_;
};

// Default options leave adaptation and chord balancing off.
IsotropicRemesher::IsotropicRemesher(BRep& model, const Metric<3>& metric)
    : IsotropicRemesher(model, metric, IsotropicRemesherOptions{}) {}

IsotropicRemesher::IsotropicRemesher(BRep& model, const Metric<3>& metric,
                                     const IsotropicRemesherOptions& options)
    : impl_(std::make_unique<Impl>(model, metric, options)) {}

// Defined here, where Impl is complete, as the unique_ptr member's destructor needs.
IsotropicRemesher::~IsotropicRemesher() = default;

SamplingStatistics IsotropicRemesher::sample() {
    return impl_->sample();
}

DecimationStatistics IsotropicRemesher::decimate() {
    return impl_->decimate();
}

RelaxationStatistics IsotropicRemesher::relax() {
    return impl_->relax();
}

void IsotropicRemesher::clean() {
    impl_->clean();
}

}  // namespace ostra
