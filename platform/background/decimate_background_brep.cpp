#include "platform/background/decimate_background_brep.h"

#include <algorithm>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/point_distance.h"

namespace ostra {
namespace {

constexpr index_t MAX_PASSES = 10;

// The candidates, shortest incident edge first (ties by index): short edges
// are where vertices crowd, so removing those first spaces the rest evenly.
std::vector<index_t> by_shortest_edge(const BRep& model,
                                      const BRepGeometricModifier& modifier,
                                      const std::vector<index_t>& candidates) {
    std::vector<std::pair<double, index_t>> ranked;
    ranked.reserve(candidates.size());
    for (const auto candidate : candidates) {
        const auto at = detail::unique_vertex_point(model, candidate);
        double shortest = std::numeric_limits<double>::max();
        for (const auto neighbour :
             detail::unique_vertex_neighbours(model, modifier, candidate)) {
            shortest = std::min(
                shortest,
                point_point_distance(at, detail::unique_vertex_point(model, neighbour)));
        }
        ranked.emplace_back(shortest, candidate);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<index_t> result;
    result.reserve(ranked.size());
    for (const auto& entry : ranked) result.push_back(entry.second);
    return result;
}

}  // namespace

DecimationStatistics decimate_background_brep(
    BackgroundBRepGeometricConstraintModifier& modifier,
    const BackgroundBRepAllNonMacroVertex& decimation_operator) {
    DecimationStatistics statistics;
    auto remaining = decimation_operator.candidates();
    statistics.nb_candidates = static_cast<index_t>(remaining.size());
    const auto& model = modifier.model().brep();
    while (!remaining.empty() && statistics.nb_passes < MAX_PASSES) {
        ++statistics.nb_passes;
        std::vector<index_t> kept;
        for (const auto candidate :
             by_shortest_edge(model, modifier.geometric_modifier(), remaining)) {
            if (modifier.remove_vertex(candidate)) {
                ++statistics.nb_removed;
            } else {
                kept.push_back(candidate);
            }
        }
        if (kept.size() == remaining.size()) break;
        remaining = std::move(kept);
    }
    return statistics;
}

}  // namespace ostra
