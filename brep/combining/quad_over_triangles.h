#pragma once

#include <array>

#include "platform/core/basic/common.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/mesh/surface_mesh_builder.h"

namespace ostra::internal {

// Creates the quadrangle `vertices` over triangles of `mesh`, adjacent on
// each side to what lay across that side: edges[j], a triangle edge inside
// the quadrangle, runs from vertices[j] to vertices[(j + 1) % 4]. The
// triangles stay for the caller to delete, with the others it replaces.
index_t create_quad_over_triangles(const SurfaceMesh<3>& mesh,
                                   SurfaceMeshBuilder<3>& builder,
                                   const std::array<index_t, 4>& vertices,
                                   const std::array<PolygonEdge, 4>& edges);

}  // namespace ostra::internal
