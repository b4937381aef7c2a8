#pragma once

#include <limits>

#include "absl/types/span.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"
#include "platform/remeshing/reference_geometry.h"

namespace ostra::detail {

// The elements around one unique vertex that a move of it changes: its
// active tetrahedra in every block and triangles in every surface, each with
// the vertex's place in it.
class VertexStar {
public:
    VertexStar(const BRep& model, const BRepGeometricModifier& modifier,
               index_t unique_vertex);

    const Point<3>& position() const { return position_; }
    // The unique vertices joined to the vertex by an element edge.
    const std::vector<Point<3>>& neighbour_points() const { return neighbour_points_; }
    // The lowest quality among the elements with the vertex at `point`
    // (tetrahedra, and triangles when there is no tetrahedron). Stops at the
    // first element at or below `enough`, returning its quality: for
    // callers that only ask whether the worst beats that bound.
    double worst_quality(const Point<3>& point,
                         double enough = -std::numeric_limits<double>::max()) const;
    // worst_quality at the vertex's position; from then on worst_quality
    // looks at the elements worst there first, so a position that does not
    // beat them is refused after a few elements.
    double rank_by_quality();
    // The point nearest to `point` on the triangles around the vertex (as
    // they stand); `point` itself when there is none.
    Point<3> nearest_on_triangles(const Point<3>& point) const;
    // Whether the triangles around the vertex lie in one plane (normals
    // within 1e-9 in cosine, degenerate triangles aside as long as one is
    // not): only there can the vertex slide without changing the surface's
    // shape.
    bool are_triangles_flat() const;
    // The mean over the tetrahedra of the point that would make each regular
    // on its facet opposite the vertex; the vertex itself with none.
    Point<3> ideal_position() const;
    // The point that would make the star's worst tetrahedron regular on its
    // facet opposite the vertex; the vertex itself with none.
    Point<3> worst_ideal_position() const;
    // The largest change of a block's volume that moving the vertex to
    // `point` makes, in absolute value (none for a vertex inside its blocks).
    double largest_block_volume_change(const Point<3>& point) const;

private:
    struct Element {
        std::array<Point<3>, 4> points;
        local_index_t vertex;
        // Which of the vertex's blocks holds a tetrahedron.
        index_t block{0};
    };
    // The point making the tetrahedron regular on its facet opposite the
    // vertex (the vertex itself for a flat facet).
    Point<3> ideal_apex(const Element& tetrahedron) const;
    double element_quality(const Element& element, const Point<3>& point) const;
    // The elements worst_quality rates: the tetrahedra, or the triangles
    // when there is no tetrahedron.
    const std::vector<Element>& rated_elements() const;
    Point<3> position_;
    std::vector<Element> tetrahedra_;
    std::vector<Element> triangles_;
    std::vector<Point<3>> neighbour_points_;
    // Indices into rated_elements(), worst first (see rank_by_quality).
    std::vector<index_t> worst_first_;
};

// Whether the unique vertex is bound to block mesh vertices only (and to
// one at least): moving it does not change the model's shape.
bool is_block_interior(const BRep& model, index_t unique_vertex);

// Where a relaxed vertex may go: anywhere (inside a block), or on the
// triangles of its surface around it.
enum class VertexFreedom : std::uint8_t { free, on_surface };

// Moves the unique vertex towards the best of two targets, the centroid of
// its neighbours and its ideal position (each tried in full, half and
// quarter steps, each step's point brought back onto the surface for a
// surface vertex, which moves only where its surface is flat), when that raises the worst
// quality of the elements around it by more than `min_gain` and the move is valid.
// A vertex the modifier locks never moves. Returns whether it moved.
bool improve_vertex_position(const BRep& model, BRepGeometricModifier& modifier,
                             index_t unique_vertex, VertexFreedom freedom,
                             double min_gain);
// As above for any vertex but a corner's, each candidate brought back onto
// the reference shape of its line or surface (so a vertex slides along a
// curved line or surface too), a move being valid when no element around the
// vertex changes its orientation and no block's volume changes by more than
// `max_volume_change` (which keeps a vertex on a crease of a faceted surface).
struct ReferenceMoves {
    const ReferenceGeometry& reference;
    double max_volume_change;
};
bool improve_vertex_position(const BRep& model, BRepGeometricModifier& modifier,
                             index_t unique_vertex, const ReferenceMoves& moves,
                             double min_gain);

}  // namespace ostra::detail
