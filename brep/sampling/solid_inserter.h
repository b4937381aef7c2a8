#pragma once

#include <vector>

#include "absl/types/span.h"
#include "brep/sampling/point_insertion.h"
#include "common/export.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// Inserts points into the tetrahedra of one block of a model being sampled: a
// point snaps to a tetrahedron vertex when the modification library finds it
// close enough to one; else, when it lies in the tetrahedron (within 1e-6),
// it splits an edge it lies on, else a facet it lies on, else the
// tetrahedron. A feature the point lies on whose split is not valid ends the
// attempt in that tetrahedron: splitting a bigger element there would make a
// flat one. `model`, `modifier` (on `model`) and `block` must outlive the
// inserter. Throws std::bad_cast when the block mesh is not a
// TetrahedralSolid<3>.
class OSTRA_HYBRID_API SolidInserter {
public:
    SolidInserter(const BRep& model, BRepGeometricModifier& modifier,
                  const Block3D& block);

    // Offers `point` to the candidate tetrahedra in order. On success the next
    // candidates are the tetrahedra that refused it, the tetrahedra the
    // success produced, then the untried ones. When none takes it: no
    // candidates and NO_ID.
    PointInsertion insert_point(const Point<3>& point,
                                absl::Span<const index_t> candidates);

    // The unique vertex of every vertex snapped to or created, in order.
    const std::vector<index_t>& new_unique_vertices() const {
        return new_unique_vertices_;
    }

private:
    // What splitting one feature gave: the insertion, a failure of the whole
    // attempt, or (no insertion, not failed) a reason to try the next feature.
    struct FeatureSplit {
        std::optional<CandidateInsertion> inserted;
        bool failed{false};
    };

    std::optional<CandidateInsertion> insert_in_tetrahedron(const Point<3>& point,
                                                            index_t tetrahedron);
    std::optional<FeatureSplit> split_edge_at(const Point<3>& point, index_t tetrahedron);
    std::optional<FeatureSplit> split_facet_at(const Point<3>& point,
                                               index_t tetrahedron);
    template <typename Info>
    FeatureSplit feature_split(const Info& split);

    const BRep& model_;
    BRepGeometricModifier& modifier_;
    const Block3D& block_;
    const TetrahedralSolid<3>& mesh_;
    std::vector<index_t> new_unique_vertices_;
};

}  // namespace ostra::internal
