#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"
#include "platform/remeshing/reference_geometry.h"

namespace ostra::internal {

// Moves the free vertices of the model's blocks (meshes HybridSolid3D):
// those of tetrahedra and pyramids only, of triangles only, held by no
// hexahedron and no corner. Without a reference shape, a vertex on a line,
// or on a surface whose triangles around it are not coplanar, stays, and
// one on a planar surface slides in its plane (no block changes volume);
// with one, a line or surface vertex goes to the nearest point of its line
// or surface there (ReferenceGeometry::project). A vertex whose worst cell
// is below `max_quality` (tetrahedra: tetrahedron_quality; pyramids: their
// base corners' scaled Jacobian, scaled so that a pyramid as high as half
// its base diagonal rates 1) goes to the best of a few positions (the mean
// of its ideal apexes over its cells' opposite facets, the centre of its
// neighbours on its line, surface or block, halfway to each, and short steps
// up the slope of its worst cell) when that raises its worst cell; every
// cell stays positively oriented (exact orientation of tetrahedra and of
// pyramids' corner tetrahedra), and no pyramid falls below 0.3 unless it was
// already. With `max_non_orthogonality` (degrees; 0: no limit), a facet of
// the vertex's cells leaning further than that from the line joining its
// two cells' centres (non_orthogonality) counts as a cell below
// `max_quality`, the lower the further it leans. Unique vertices are taken
// in index order, three times.
OSTRA_HYBRID_API void smooth_free_vertices(const BRep& model, BRepBuilder& builder,
                                           double max_quality,
                                           const ReferenceGeometry* reference = nullptr,
                                           double max_non_orthogonality = 0);

struct FreeVertexSmoothingOptions {
    // As smooth_free_vertices' arguments of these names.
    double max_quality{0.3};
    double max_non_orthogonality{0};
    // The vertices that hexahedra share with tetrahedra or pyramids move
    // too, when their worst cell is below this (0: they stay), even on
    // surfaces with quadrangles: a tetrahedron wedged between hexahedra has
    // no other vertex to move. Below max_quality, the hexahedra bend for the
    // poorest cells only.
    double max_hexahedron_vertex_quality{0};
    // A hexahedron counts as a cell rated by its smallest scaled Jacobian
    // and never falls below this (nor below where it stood, if lower).
    double min_hexahedron_jacobian{0};
    // The moves may shrink each block's hexahedra by at most this share of
    // the block's volume, in all: what the transition gains, the hexahedra's
    // share of the volume loses.
    double max_hexahedron_volume_loss{0};
};

// smooth_free_vertices with options.
OSTRA_HYBRID_API void smooth_free_vertices(const BRep& model, BRepBuilder& builder,
                                           const FreeVertexSmoothingOptions& options,
                                           const ReferenceGeometry* reference = nullptr);

}  // namespace ostra::internal
