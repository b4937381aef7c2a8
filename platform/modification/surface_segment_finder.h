#pragma once

#include <optional>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/plane.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/mesh/surface_mesh.h"

namespace ostra {

// One step of a walk across a triangulated surface: it passes through a mesh
// vertex (`vertex`; `edge` then is an edge starting at that vertex in a
// triangle of the walk) or crosses the inside of a mesh edge (`vertex` is
// NO_ID).
struct SurfacePathItem {
    index_t vertex{NO_ID};
    PolygonEdge edge;
};

// Walks from vertex a to vertex b of a triangulated surface along the
// intersection of the surface with a plane that contains a and b, through
// the active triangles (those no modification replaced). The side of a point
// against the plane is decided exactly, on the plane as spanned by a, b and
// the point a + normal x (b - a).
//
// The surface mesh must outlive the finder.
class OPENOSTRA_API SurfaceSegmentFinder3D {
public:
    SurfaceSegmentFinder3D(const SurfaceMesh<3>& mesh, index_t a, index_t b,
                           const Plane& plane);

    // The vertices passed and edges crossed strictly between a and b, in
    // order from a; empty when a and b share an edge. None when the walk
    // leaves the surface (a border), finds no way on, or comes back to a
    // triangle it went through.
    std::optional<std::vector<SurfacePathItem>> find_path() const;

private:
    const SurfaceMesh<3>& mesh_;
    index_t a_;
    index_t b_;
    Point<3> third_point_;
};

}  // namespace ostra
