#pragma once

#include <optional>
#include <vector>

#include "absl/types/span.h"
#include "platform/core/basic/common.h"
#include "platform/core/basic/linked_hash_map.h"
#include "platform/core/geometry/point.h"

namespace ostra::internal {

// The outcome of inserting one point into a component mesh: the candidate
// elements for the next point of the same run, and the mesh vertex standing
// at the point (NO_ID when no candidate took it, with no candidates left).
struct PointInsertion {
    std::vector<index_t> candidates;
    index_t vertex{NO_ID};
};

// A candidate element that took the point: the vertex standing at it and the
// elements that now cover what the candidate covered.
struct CandidateInsertion {
    index_t vertex{NO_ID};
    std::vector<index_t> elements;
};

// Offers the point to each candidate in order (`attempt(candidate)` gives a
// CandidateInsertion or nothing) until one takes it. The next point starts
// from the candidates that refused this one (they are unchanged), then the
// elements the success produced, then the untried candidates: points of one
// run lie close together, so the search stays local.
template <typename Attempt>
PointInsertion insert_in_candidates(absl::Span<const index_t> candidates,
                                    const Attempt& attempt) {
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        std::optional<CandidateInsertion> inserted = attempt(candidates[c]);
        if (!inserted) continue;
        PointInsertion result{{candidates.begin(), candidates.begin() + c},
                              inserted->vertex};
        result.candidates.insert(result.candidates.end(), inserted->elements.begin(),
                                 inserted->elements.end());
        result.candidates.insert(result.candidates.end(), candidates.begin() + c + 1,
                                 candidates.end());
        return result;
    }
    return {};
}

// Inserts the points in order with `inserter` (whose insert_point(point,
// candidates) gives a PointInsertion), the first from `candidates`, each next
// one from the candidates the previous left. Returns each point's vertex.
template <typename Inserter>
std::vector<index_t> insert_points(Inserter& inserter, absl::Span<const Point<3>> points,
                                   std::vector<index_t> candidates) {
    std::vector<index_t> vertices;
    vertices.reserve(points.size());
    for (const auto& point : points) {
        auto inserted = inserter.insert_point(point, candidates);
        candidates = std::move(inserted.candidates);
        vertices.push_back(inserted.vertex);
    }
    return vertices;
}

// insert_points for every entry (element, points) of `points_per_element`, in
// its order, starting from `first_candidates(element)`.
template <typename Inserter, typename FirstCandidates>
void insert_points_per_element(
    Inserter& inserter,
    const LinkedHashMap<index_t, std::vector<Point<3>>>& points_per_element,
    const FirstCandidates& first_candidates) {
    for (const auto& [element, points] : points_per_element) {
        insert_points(inserter, points, first_candidates(element));
    }
}

}  // namespace ostra::internal
