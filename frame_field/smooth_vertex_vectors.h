#pragma once

#include <absl/types/span.h>

#include "common/export.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {

// One Jacobi relaxation pass of a vertex vector attribute: each listed vertex
// a becomes (1 - blend) · value(a) + blend · (the mean of its neighbours'
// values weighted by 1 / distance), its neighbours being the vertices sharing
// an edge of a polyhedron with it. Neighbours closer than 1e-6 are ignored; a
// vertex without any other neighbour keeps its value. Every new value is
// computed from the old ones.
OSTRA_HYBRID_API void smooth_vertex_vectors(const SolidMesh<3>& mesh,
                                            VariableAttribute<Vector<3>>& attribute,
                                            double blend,
                                            absl::Span<const index_t> vertices);

}  // namespace ostra
