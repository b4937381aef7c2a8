#pragma once

#include "common/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Splits the model's block meshes in place until no tetrahedron edge is
// longer than `max_length`: each tetrahedron with a longer edge has its
// longest one (the first in its local edge order among equals) split at the
// middle, through every line, surface and block holding it, so the model
// keeps its components and its shape exactly (the new vertices lie on the
// old edges). A frame field and a parameterization computed on tetrahedra
// of a fraction of the target size follow curved walls that the target size
// only spans two or three times. Requires blocks meshed with tetrahedra and
// `max_length` > 0; errors of the splits propagate. Returns the number of
// edges split.
OSTRA_HYBRID_API index_t refine_long_edges(BRep& model, double max_length);

}  // namespace ostra
