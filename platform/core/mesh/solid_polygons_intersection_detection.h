#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/mesh/mesh_element_indices.h"
#include "platform/core/mesh/solid_mesh.h"

namespace ostra {

// polygons_intersection_detection (geometry) on two polygons given by
// vertices of the solid, typically two polyhedron facets: true when they
// cross or overlap, false when they are apart or touch only through shared
// vertices or the edge between two shared vertices. A shared vertex is one
// at the same position in both polygons, so facets of welded neighbours
// (same vertex indices) never count as intersecting through their common
// vertices. Throws OpenOstraException when a polygon has fewer than three
// vertices.
OPENOSTRA_API bool polygons_intersection_detection(
    const SolidMesh<3>& solid, const PolyhedronFacetVertices& polygon0,
    const PolyhedronFacetVertices& polygon1);

}  // namespace ostra
