#pragma once

#include <limits>

#include "brep/combining/brep_combining_data.h"
#include "common/export.h"

namespace ostra::internal {

// Records in `data`, for every quadrangle of every element-model surface, the
// pair of triangles of the model surface that covers it, swapping triangle
// edges (never along lines) where a side of the quadrangle is not yet an
// edge. Quadrangles that cannot be covered are left out silently. Needs the
// unique-vertex mapping of `data` filled and triangulated surface meshes.
OSTRA_HYBRID_API void combining_surfaces(BRepCombiningData& data);

// How the search may differ from the plain one. Default-constructed: as the
// overload without options.
struct SurfaceCombiningOptions {
    // Vertices found inside a quadrangle's sides (left there by the
    // sampling) are collapsed into its corners, where the model stays valid,
    // so that the quadrangle can still be made.
    bool collapse_inner_vertices{false};
    // Walks over the edges a side's segment crosses, swapping those that
    // can be, until the side is an edge or a walk swaps none.
    index_t nb_swap_passes{1};
    // Where a crossed edge cannot be swapped because the block's tetrahedra
    // around it cannot turn around the new diagonal, the vertices inside the
    // block around the edge are collapsed, one at a time, into the nearest
    // corner of the edge's quadrangle, until the swap can be made.
    bool collapse_fan_vertices{false};
    // Where a side still crosses edges after the swaps, the vertex nearest
    // the side among those edges' ends is collapsed into a corner of the
    // side and the swaps are walked again, a few times at most.
    bool collapse_blocking_vertices{false};
    // Where the collapses do not free the swap, a vertex inside the block
    // around the edge is moved deeper into the block (towards the middle of
    // its neighbours, or away from the edge's quadrangle) when that makes
    // the swap possible.
    bool relocate_fan_vertices{false};
    // Where that does not free the swap either, the vertices of other
    // surfaces around the edge (a block's tetrahedra there reach from one
    // surface to the other) are collapsed into a neighbour on their own
    // surface, where that surface keeps its shape (a flat one), one at a
    // time, until the swap can be made.
    bool collapse_surface_fan_vertices{false};
    // Where a vertex inside a quadrangle or on a line side cannot be
    // collapsed into a corner, up to this many of its neighbours (held by
    // surfaces and blocks only) are collapsed into it first.
    index_t nb_cleared_neighbours{0};
    // How far such a neighbour may leave its surface, relative to the
    // distance it travels (see collapse_clearing_neighbours); infinity
    // leaves it unchecked. A vertex going a distance d along a surface of
    // radius R leaves it by about d²/(2R): 0.1 lets it go about a fifth of
    // the radius, and keeps the chords that cut into a curved wall, each of
    // which took up to 0.25 % of a cylinder's volume, from being made.
    double cleared_neighbour_deviation{std::numeric_limits<double>::infinity()};
    // Rounds that search again the quadrangles not found, or whose
    // triangles later swaps and collapses replaced, while a round finds one
    // more.
    index_t nb_repair_rounds{0};
    // A quadrangle on a surface between two blocks whose hexahedron on one
    // side is missing is kept, with the hexahedron on the other side, when
    // the tetrahedra on the missing side can be retiled into a pyramid on it
    // whose smallest scaled Jacobian reaches this (see
    // drop_nonconforming_records); 0 drops both.
    double one_sided_pyramid_quality{0};

    static SurfaceCombiningOptions best() {
        return {.collapse_inner_vertices = true,
                .nb_swap_passes = 8,
                .collapse_fan_vertices = true,
                .collapse_blocking_vertices = true,
                .relocate_fan_vertices = true,
                .collapse_surface_fan_vertices = true,
                .nb_cleared_neighbours = 3,
                .cleared_neighbour_deviation = 0.1,
                .nb_repair_rounds = 2,
                .one_sided_pyramid_quality = 0.2};
    }
};

OSTRA_HYBRID_API void combining_surfaces(BRepCombiningData& data,
                                         const SurfaceCombiningOptions& options);

// Replaces the recorded triangles by quadrangles, adjacent to their
// neighbours. Needs data.clean() and data.convert_to_hybrid_storage() done.
OSTRA_HYBRID_API void build_surfaces_quads(BRepCombiningData& data);

}  // namespace ostra::internal
