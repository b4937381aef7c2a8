#pragma once

#include "absl/container/inlined_vector.h"
#include "platform/core/basic/export.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/model/brep.h"

namespace ostra {

using PolygonUniqueVertices = absl::InlinedVector<index_t, 4>;
using PolyhedronUniqueVertices = absl::InlinedVector<index_t, 8>;

// The unique vertices of an element's vertices, in the element's vertex
// order (NO_ID for unbound ones). Indices are not checked; the component must
// be in the model (else OpenOstraException).
OPENOSTRA_API PolygonUniqueVertices polygon_unique_vertices(const BRep& model,
                                                            const Surface3D& surface,
                                                            index_t polygon);
OPENOSTRA_API PolyhedronUniqueVertices polyhedron_unique_vertices(const BRep& model,
                                                                  const Block3D& block,
                                                                  index_t polyhedron);
// In the facet's vertex order.
OPENOSTRA_API PolygonUniqueVertices polygon_unique_vertices(const BRep& model,
                                                            const Block3D& block,
                                                            const PolyhedronFacet& facet);

}  // namespace ostra
