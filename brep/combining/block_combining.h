#pragma once

#include <absl/container/inlined_vector.h>

#include <vector>

#include "brep/combining/brep_combining_data.h"
#include "common/export.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra::internal {

// Records in `data`, for every hexahedron of every element-model block, the
// eight corners of the model block that stand for it and the diagonal its
// tetrahedra use on each facet, recovering the hexahedron's inner edges and
// facets by flips (boundary facets come from the recorded quads). Needs
// combining_surfaces done and tetrahedral block meshes. Throws
// OstraHybridBRepException (code 1) for an element facet on several surfaces
// or quads (unless BlockCombiningOptions::skip_ambiguous_facets), or an edge whose
// vertices stand for neither corner.
OSTRA_HYBRID_API void combining_blocks(BRepCombiningData& data);

// How the search may differ from the plain one. Default-constructed: as the
// overload without options.
struct BlockCombiningOptions {
    // Rounds that search again the hexahedra whose triangles later flips
    // undid (or that were not found), while a round finds one more whole.
    index_t nb_repair_rounds{0};
    // Of two hexahedra meeting on a facet they do not share, the one with the
    // smaller corner scaled Jacobian is dropped (see
    // drop_nonconforming_records) rather than the later one: the better one
    // is the easier to close with pyramids.
    bool keep_better_of_overlapping{false};
    // Of hexahedra meeting on facets they do not share, the one meeting the
    // most others is dropped first (the worse one among equals, as above),
    // until none meet: fewer hexahedra go than by pairs.
    bool drop_most_overlapping{false};
    // Times an inner edge that flips do not make may have a free vertex in
    // its way collapsed into one of its ends, nearest its segment first,
    // before the flips are tried again: one of the facets and edges the
    // segment still crosses, or, when the segment meets a vertex or leaves
    // the block (no flip can make it), one around its ends. The same for an
    // inner facet's triangle and the edges crossing it, into its corners.
    // 0 tries flips only. A vertex on the model's boundary or on a line only
    // goes where the model keeps its shape.
    index_t nb_blocking_collapses{0};
    // How far such a vertex on the boundary or a line may leave the shape
    // when it goes to an end, relative to the distance it travels: a curved
    // wall bulging a little across a hexahedron's inner edge or facet then no
    // longer costs the hexahedron. 0 keeps the shape exactly.
    double boundary_collapse_deviation{0};
    // Free neighbours of such a vertex that may be collapsed into it first
    // when it cannot go to an end otherwise.
    index_t nb_cleared_neighbours{0};
    // An inner facet whose triangles cannot be made on the diagonal found
    // first is tried on the other one.
    bool try_other_diagonal{false};
    // The flips that make a hexahedron's inner edges remove no facet
    // triangle of the hexahedra found before it.
    bool keep_found_hexes{false};
    // A search made again leaves each hexahedron recorded whole (its twelve
    // triangles in the block) as it is and searches only the others: the
    // whole ones are most of them, and searching one again finds it again.
    bool keep_whole_hexes{false};
    // An element hexahedron whose facet lies on several surfaces or several
    // quadrangles (stage one can give one at coarse sizes, where a hexahedron
    // spans a junction of surfaces) is left to the tetrahedra, and counted as
    // missed, instead of ending the remesh.
    bool skip_ambiguous_facets{false};
    // A free vertex inside the block in the way of an inner edge or facet
    // (see nb_blocking_collapses) that no end takes, its tetrahedra folding
    // over each, goes into the nearest of its neighbours that takes it: it
    // only has to leave the way. Where stage one found an exact
    // lattice, the vertices the relaxation left next to its planes block
    // facets otherwise.
    bool collapse_into_any_neighbour{false};
    // An element hexahedron whose facet lies inside its block in the element
    // model while its model triangles lie on a surface bounding the block
    // (stage one can miss a surface between two blocks) is left to the
    // tetrahedra: built, it would meet the surface's two triangles with a
    // quadrangle, and the other block's cells with an open facet.
    bool skip_inner_facets_on_boundaries{false};
    // A free vertex inside the block in the way of an inner edge or facet
    // that no collapse takes (every one would fold a tetrahedron around it)
    // moves to the centre of the hexahedron being searched, or half or a
    // quarter of the way there when the whole way folds one: a vertex the
    // relaxation left a hair's breadth off a lattice plane, between two
    // element hexahedra, blocks their shared facet otherwise. Inside the
    // hexahedron it is in nobody's way, and goes with the tetrahedra the
    // hexahedron replaces.
    bool move_blocking_vertices_inside{false};

    static BlockCombiningOptions best() {
        return {.nb_repair_rounds = 3,
                .keep_better_of_overlapping = true,
                .drop_most_overlapping = true,
                .nb_blocking_collapses = 4,
                .boundary_collapse_deviation = 0.05,
                .nb_cleared_neighbours = 3,
                .try_other_diagonal = true,
                .keep_found_hexes = true,
                .keep_whole_hexes = true,
                .skip_ambiguous_facets = true,
                .collapse_into_any_neighbour = true,
                .skip_inner_facets_on_boundaries = true,
                .move_blocking_vertices_inside = true};
    }
};

OSTRA_HYBRID_API void combining_blocks(BRepCombiningData& data,
                                       const BlockCombiningOptions& options);

// Replaces the tetrahedra filling each recorded hexahedron by the
// hexahedron. Needs data.clean(), data.convert_to_hybrid_storage() and
// build_surfaces_quads done.
OSTRA_HYBRID_API void build_blocks_hexes(BRepCombiningData& data);

// Where the tetrahedra of a block mesh meet a recorded hexahedron's twelve
// facet triangles (those of its diagonals).
struct HexBoundary {
    // Per triangle found, the tetrahedron inside the hexahedron behind it.
    std::vector<index_t> inside;
    // The tetrahedra outside across those triangles.
    absl::InlinedVector<index_t, 30> outside;
    // Flat tetrahedra whose four vertices are the corners of a facet.
    std::vector<index_t> flat;
    // Per triangle (2 f + t: triangle t of facet f in its diagonal), the
    // tetrahedron across it, NO_ID when none.
    std::array<index_t, 12> across{NO_ID, NO_ID, NO_ID, NO_ID, NO_ID, NO_ID,
                                   NO_ID, NO_ID, NO_ID, NO_ID, NO_ID, NO_ID};

    // Every triangle was found: the tetrahedra inside can be told apart.
    bool is_closed() const { return inside.size() == 12; }
};
OSTRA_HYBRID_API HexBoundary hex_boundary(const SolidMesh<3>& mesh,
                                          const BRepCombiningData::Hex& hex);
// The tetrahedra enclosed by a closed boundary (none otherwise), flat ones
// on its facets apart.
OSTRA_HYBRID_API std::vector<index_t> hex_interior(const SolidMesh<3>& mesh,
                                                   const HexBoundary& boundary);

}  // namespace ostra::internal
