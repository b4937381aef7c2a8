#include "platform/background/decimate_background_brep.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "platform/background/collapse_targets.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/geometry/point_distance.h"

namespace ostra {
namespace {

constexpr index_t MAX_PASSES = 10;

struct Candidate {
    double shortest_edge;
    index_t unique_vertex;
    std::vector<index_t> neighbours;
};

// The candidates with their neighbours, shortest incident edge first (ties
// by index): short edges are where vertices crowd, so removing those first
// spaces the rest evenly. Each candidate is read alone, in parallel; the
// sort's total order makes the ranking that of any number of threads.
std::vector<Candidate> by_shortest_edge(const BRep& model,
                                        const BRepGeometricModifier& modifier,
                                        const std::vector<index_t>& candidates) {
    std::vector<Candidate> ranked(candidates.size());
    parallel_for(
        tbb::blocked_range<std::size_t>(0, candidates.size()),
        [&](const tbb::blocked_range<std::size_t>& range) {
            for (auto c = range.begin(); c != range.end(); ++c) {
                const auto candidate = candidates[c];
                const auto at = detail::unique_vertex_point(model, candidate);
                auto neighbours =
                    detail::unique_vertex_neighbours(model, modifier, candidate);
                double shortest = std::numeric_limits<double>::max();
                for (const auto neighbour : neighbours) {
                    shortest = std::min(
                        shortest, point_point_distance(
                                      at, detail::unique_vertex_point(model, neighbour)));
                }
                ranked[c] = {shortest, candidate, std::move(neighbours)};
            }
        });
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return std::tie(a.shortest_edge, a.unique_vertex) <
               std::tie(b.shortest_edge, b.unique_vertex);
    });
    return ranked;
}

// A refused removal is refused again until the star of the vertex or of a
// neighbour changes: the collapse targets, their stars and the link between
// them are all it reads. Later passes try again only those.
class RemovalClock {
public:
    explicit RemovalClock(index_t nb_unique_vertices)
        : changed_(nb_unique_vertices, 0), refused_(nb_unique_vertices, NO_ID) {}

    bool may_succeed(const Candidate& candidate) const {
        const auto refused = refused_[candidate.unique_vertex];
        if (refused == NO_ID || changed_[candidate.unique_vertex] > refused) return true;
        return std::any_of(
            candidate.neighbours.begin(), candidate.neighbours.end(),
            [&](index_t neighbour) { return changed_[neighbour] > refused; });
    }
    void refused(index_t unique_vertex) { refused_[unique_vertex] = now_; }
    // A vertex removed onto `target` leaves its elements to the target: the
    // stars of the target and of its neighbours (now the removed vertex's
    // too) change.
    void removed_onto(const BRep& model, const BRepGeometricModifier& modifier,
                      index_t target) {
        ++now_;
        changed_[target] = now_;
        for (const auto neighbour :
             detail::unique_vertex_neighbours(model, modifier, target)) {
            changed_[neighbour] = now_;
        }
    }

private:
    index_t now_{0};
    std::vector<index_t> changed_;
    std::vector<index_t> refused_;
};

}  // namespace

DecimationStatistics decimate_background_brep(
    BackgroundBRepGeometricConstraintModifier& modifier,
    const BackgroundBRepAllNonMacroVertex& decimation_operator) {
    DecimationStatistics statistics;
    auto remaining = decimation_operator.candidates();
    statistics.nb_candidates = static_cast<index_t>(remaining.size());
    const auto& model = modifier.model().brep();
    RemovalClock clock{model.nb_unique_vertices()};
    while (!remaining.empty() && statistics.nb_passes < MAX_PASSES) {
        ++statistics.nb_passes;
        std::vector<index_t> kept;
        for (const auto& candidate :
             by_shortest_edge(model, modifier.geometric_modifier(), remaining)) {
            const auto vertex = candidate.unique_vertex;
            const auto target = clock.may_succeed(candidate)
                                    ? modifier.remove_vertex(vertex)
                                    : std::nullopt;
            if (target) {
                ++statistics.nb_removed;
                clock.removed_onto(model, modifier.geometric_modifier(), *target);
            } else {
                clock.refused(vertex);
                kept.push_back(vertex);
            }
        }
        if (kept.size() == remaining.size()) break;
        remaining = std::move(kept);
    }
    return statistics;
}

}  // namespace ostra
