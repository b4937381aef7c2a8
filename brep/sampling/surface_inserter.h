#pragma once

#include <vector>

#include "absl/types/span.h"
#include "brep/sampling/point_insertion.h"
#include "common/export.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::internal {

// Inserts points into the triangles of one surface of a model being sampled:
// a point snaps to a triangle vertex when the modification library finds it
// close enough to one, else splits an edge it lies on (within 1e-6) when that
// split is valid, else splits the triangle when that is valid. `model`,
// `modifier` (on `model`) and `surface` must outlive the inserter.
// Throws std::bad_cast when the surface mesh is not a TriangulatedSurface<3>.
class OSTRA_HYBRID_API SurfaceInserter {
public:
    SurfaceInserter(const BRep& model, BRepGeometricModifier& modifier,
                    const Surface3D& surface);

    // Offers `point` to the candidate triangles in order. On success the next
    // candidates are the triangles that refused it, the triangles the success
    // produced, then the untried ones. A point no candidate takes (or an empty
    // list) throws RemeshingSurfaceException, code 1, "[SurfaceInserter::
    // insert_point] Failed to insert point", with the point as payload.
    PointInsertion insert_point(const Point<3>& point,
                                absl::Span<const index_t> candidates);

    // The unique vertex of every vertex snapped to or created, in order.
    const std::vector<index_t>& new_unique_vertices() const {
        return new_unique_vertices_;
    }

private:
    std::optional<CandidateInsertion> insert_in_triangle(const Point<3>& point,
                                                         index_t triangle);
    std::optional<CandidateInsertion> insert_in_edge(const Point<3>& point,
                                                     const PolygonEdge& edge);

    const BRep& model_;
    BRepGeometricModifier& modifier_;
    const Surface3D& surface_;
    const TriangulatedSurface<3>& mesh_;
    std::vector<index_t> new_unique_vertices_;
};

}  // namespace ostra::internal
