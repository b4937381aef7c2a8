#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/remeshing/reference_geometry.h"

namespace ostra {

struct ChordBalancingOptions {
    // Rounds of offsets, each measured anew from where the last left the
    // vertices: the first does most of the work, the later ones settle
    // vertices whose neighbours moved differently.
    index_t nb_rounds{3};
    // A vertex moves only when the worst cell around it keeps at least this
    // share of its rating (tetrahedra: tetrahedron_quality; pyramids and
    // hexahedra: the smallest scaled Jacobian of their corners).
    double min_rating_kept{0.9};
    // Nor does a move take a tetrahedron below this quality, lower than it
    // stood: the share kept compounds over the rounds, and a solver's bound
    // is absolute. 0 sets no floor.
    double min_tetrahedron_quality{0};
};

struct ChordBalancingStatistics {
    index_t nb_moved{0};
    // Moves refused because a cell around the vertex would invert or lose
    // more than the options allow.
    index_t nb_refused{0};
};

// A mesh whose line and surface vertices lie on a curved shape cuts across
// it: every edge of a curved line is a chord, every polygon of a curved
// surface a flat facet under (or over) its bulge, and the blocks lose (or, at
// concave parts, gain) the volume between them, about (2/3) h²/(8R) per unit
// area for edges of length h on a radius R. Moving each vertex of a line or
// surface outward by the mean gap between its elements and the reference
// shape makes the elements straddle it instead, so that the volumes cut off
// and added balance.
//
// Gaps are measured with rules exact for a quadratic shape: Simpson's rule
// along a line edge (its ends and middle), the edge middles of a triangle,
// Simpson's tensor rule over a quadrangle. A line vertex moves by the
// length-weighted mean of its edges' gaps across them, a surface vertex (of
// one surface, on no line) by the area-weighted mean of its polygons' gaps
// along their normals; corners and block vertices stay, and so does a
// vertex whose offset is negligible (flat parts keep their planes exactly).
// A vertex moves only when every cell around it stays positively oriented
// (exact orientation of tetrahedra and of the corner tetrahedra of pyramids
// and hexahedra) and its worst cell keeps its rating under the options;
// a vertex of a prism stays. Vertices move in index order, the offsets of
// a round computed before any moves: deterministic.
OPENOSTRA_API ChordBalancingStatistics
balance_chords(const BRep& model, BRepBuilder& builder,
               const ReferenceGeometry& reference, const ChordBalancingOptions& options);

}  // namespace ostra
