#pragma once

#include <absl/types/span.h>

#include <functional>
#include <utility>
#include <vector>

#include "brep/combining/block_combining.h"
#include "brep/combining/brep_combining_data.h"
#include "brep/combining/surface_combining.h"
#include "brep/transitions/one_sided_quads.h"
#include "common/export.h"

namespace ostra::internal {

// Empties the records that, once built, would leave the model non-conforming:
// a hexahedron whose tetrahedra cannot all be found, or that is inverted
// somewhere (exact orientation of its corners); a quadrangle that is not
// backed, on every side of its surface, by a hexahedron to be built (its
// triangles would face a quadrangle); a hexahedron with a facet on a surface
// (both its triangles) whose quadrangle is missing or emptied; the later of
// two hexahedra meeting on a facet they do not share. Repeats until nothing
// changes. Needs the records found and the model cleaned, still tetrahedral.
OSTRA_HYBRID_API void drop_nonconforming_records(BRepCombiningData& data);
OSTRA_HYBRID_API void drop_nonconforming_records(BRepCombiningData& data,
                                                 const BlockCombiningOptions& options);
// The same; with surfaces.one_sided_pyramid_quality above 0, a quadrangle
// that a hexahedron backs on one side of its surface only is kept, with that
// hexahedron, when the tetrahedra on the other side can be retiled into a
// pyramid on it (plan_quad_closing) from tetrahedra that no kept hexahedron
// replaces. Returns those closings, to apply (close_quads) before building.
// Needs hybrid block meshes then.
OSTRA_HYBRID_API std::vector<QuadClosing> drop_nonconforming_records(
    BRepCombiningData& data, const BlockCombiningOptions& blocks,
    const SurfaceCombiningOptions& surfaces);

// Which of `nb_hexes` hexahedra to drop so that no pair of `pairs` (those
// that overlap) keeps both: the one overlapping the most others still kept
// goes first, the worse of equals (is_worse(a, b): a is worse than b), until
// no pair is left.
OSTRA_HYBRID_API std::vector<bool> hexes_covering_overlaps(
    std::size_t nb_hexes, absl::Span<const std::pair<std::size_t, std::size_t>> pairs,
    const std::function<bool(std::size_t, std::size_t)>& is_worse);

}  // namespace ostra::internal
