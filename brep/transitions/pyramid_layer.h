#pragma once

#include "common/export.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Closes the transitions between hexahedra and tetrahedra of every block of
// `model` (meshes HybridSolid3D, std::bad_cast otherwise): each hexahedron
// with a facet against tetrahedra is replaced by elements around a new vertex
// at its barycentre, two tetrahedra on each such facet (on the diagonal the
// neighbouring triangles use) and a pyramid on each other facet. Each new
// vertex gets a unique vertex of its own. Hexahedra are split in index order,
// so the same model gives the same result.
OSTRA_HYBRID_API void build_pyramid_layer(const BRep& model, BRepBuilder& builder);

// The same on a lone hybrid solid; no unique vertices are involved.
OSTRA_HYBRID_API void build_pyramid_layer(HybridSolid<3>& solid);

// How the layer may close a transition. Default-constructed: as the
// overloads without options.
struct PyramidLayerOptions {
    // A hexahedron facet against tetrahedra is first closed on the
    // tetrahedra's side, by retiling the tetrahedra around the facet's
    // diagonal into a pyramid on the facet and tetrahedra; a hexahedron all
    // of whose transitions close this way stays whole. The others are split.
    bool retile_tetrahedra{false};
    // No retiling makes a pyramid whose smallest scaled Jacobian is below
    // this.
    double min_pyramid_quality{0.2};
    // When the tetrahedra around a facet's diagonal cannot make room for a
    // pyramid, the tetrahedra in front of the facet are retiled as a whole
    // around a new apex (or the one vertex among them, moved), as far as
    // needed for the apex to see their outer triangles. Needs
    // retile_tetrahedra.
    bool retile_cavities{false};
    // When neither the shell nor the cavity make room for a pyramid, a
    // vertex of the tetrahedra over the facet's diagonal that is free to move
    // rises to become the apex (see retile_with_moved_apex). Needs
    // retile_cavities.
    bool move_ring_apexes{false};
    // When no retiling of a facet reaches min_pyramid_quality, one whose
    // pyramid reaches this (when lower) is taken rather than splitting the
    // hexahedron; 0 takes none.
    double flat_pyramid_quality{0};
    // Hexahedra claim the tetrahedra around them largest first (ties in
    // index order) rather than in index order: where two compete for the
    // same tetrahedra, the one kept whole holds more volume.
    bool largest_first{false};
    // The hexahedra that cannot keep whole are split one at a time, largest
    // first, and after each split the hexahedra next to it that could not
    // keep whole either are tried again on the tetrahedra it leaves: where
    // two hexahedra face each other across a wedge too thin for two
    // pyramids, one of them is kept. A pyramid's apex on a hexahedron's
    // vertex, the last resort, waits for this second round.
    bool split_to_make_room{false};

    static PyramidLayerOptions best() {
        return {.retile_tetrahedra = true,
                .retile_cavities = true,
                .move_ring_apexes = true,
                .flat_pyramid_quality = 0.1,
                .largest_first = true,
                .split_to_make_room = true};
    }
};

OSTRA_HYBRID_API void build_pyramid_layer(const BRep& model, BRepBuilder& builder,
                                          const PyramidLayerOptions& options);
OSTRA_HYBRID_API void build_pyramid_layer(HybridSolid<3>& solid,
                                          const PyramidLayerOptions& options);

}  // namespace ostra::internal
