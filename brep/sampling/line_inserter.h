#pragma once

#include <vector>

#include "absl/types/span.h"
#include "brep/sampling/point_insertion.h"
#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// Inserts points into the edges of one line of a model being sampled: a point
// snaps to an edge vertex when the modification library finds it close enough
// to one, else splits the edge when that split is valid. `model`, `modifier`
// (on `model`) and `line` must outlive the inserter.
class OSTRA_HYBRID_API LineInserter {
public:
    LineInserter(const BRep& model, BRepGeometricModifier& modifier, const Line3D& line);

    // Offers `point` to the candidate edges in order. On success the next
    // candidates are the edges that refused it, the edges around the vertex
    // (the snapped-to edge, or the new edges of a split), then the untried
    // edges. When no edge takes it: no candidates and NO_ID.
    PointInsertion insert_point(const Point<3>& point,
                                absl::Span<const index_t> candidates);

    // The unique vertex of every vertex snapped to or created, in order
    // (repeats included).
    const std::vector<index_t>& new_unique_vertices() const {
        return new_unique_vertices_;
    }

private:
    std::optional<CandidateInsertion> insert_in_edge(const Point<3>& point, index_t edge);

    const BRep& model_;
    BRepGeometricModifier& modifier_;
    const Line3D& line_;
    std::vector<index_t> new_unique_vertices_;
};

}  // namespace ostra::internal
