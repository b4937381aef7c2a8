#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/basic/uuid.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// Two triangles of a surface that a hexahedron's facet turns into a
// quadrangle.
struct SurfaceQuad {
    uuid surface;
    std::array<index_t, 2> triangles;
    // Surface mesh vertices, turning as the triangles do.
    std::array<index_t, 4> vertices;
};

// The surface quadrangle on two triangles of the block's border, given as
// block mesh vertices: none when they are not two triangles of one surface
// bounding this block only, sharing an edge.
std::optional<SurfaceQuad> border_surface_quad(const BRep& model, const Block3D& block,
                                               const std::array<index_t, 3>& first,
                                               const std::array<index_t, 3>& second);

// Replaces each quadrangle's two triangles by it, one after the other so
// that neighbouring quadrangles see each other.
void build_border_surface_quads(const BRep& model, BRepBuilder& builder,
                                const std::vector<SurfaceQuad>& quads);

}  // namespace ostra::internal
