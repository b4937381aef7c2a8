/*
 * Adapters that copy the points of mesh vertices into owned shapes and score them with the
 * element_quality functions, keeping their range and sign.
 */
#pragma once

#include <array>

#include "absl/types/span.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::detail {

// element_quality.h on mesh elements given by their vertices.
inline double tetrahedron_quality(const SolidMesh<3>& mesh,
                                  absl::Span<const index_t> vertices) {
    return ostra::tetrahedron_quality(
        OwnerTetrahedron{mesh.point(vertices[0]), mesh.point(vertices[1]),
                         mesh.point(vertices[2]), mesh.point(vertices[3])});
}
// Defers to the span overload in the mesh's vertex order, so an inverted tetrahedron still scores
// negative.
inline double tetrahedron_quality(const SolidMesh<3>& mesh, index_t tetrahedron) {
    return tetrahedron_quality(mesh, mesh.polyhedron_vertices(tetrahedron));
}
inline double triangle_quality(const SurfaceMesh<3>& mesh,
                               absl::Span<const index_t> vertices) {
    return ostra::triangle_quality(OwnerTriangle<3>{
        mesh.point(vertices[0]), mesh.point(vertices[1]), mesh.point(vertices[2])});
}

}  // namespace ostra::detail
