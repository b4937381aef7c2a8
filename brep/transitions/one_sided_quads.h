#pragma once

#include <absl/types/span.h>

#include <array>
#include <cstdint>
#include <optional>

#include "brep/transitions/diagonal_shell.h"
#include "common/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/brep_builder.h"

namespace ostra::internal {

// A quadrangle on a surface between two blocks (or between two sides of one
// block) with a hexahedron on one side only would face triangles on the
// other. Retiling the tetrahedra on that side into a pyramid on the
// quadrangle closes it, so that the quadrangle and its hexahedron can stay.
struct QuadClosing {
    // The block whose tetrahedra are retiled.
    uuid block;
    ShellRetiling retiling;
};

// The closing of a hexahedron facet from the tetrahedra across it, around
// the facet's diagonal, with a pyramid whose smallest scaled Jacobian
// reaches `min_pyramid_quality`. `facet`: the facet's four unique vertices
// as the hexahedron lists them (outwards); `diagonal`: the pattern of its
// triangles (0: c0-c2, 1: c1-c3). None when no tetrahedra hold the facet's
// triangles on the other side or they cannot be retiled so. Needs hybrid
// block meshes (std::bad_cast otherwise).
OSTRA_HYBRID_API std::optional<QuadClosing> plan_quad_closing(
    const BRep& model, const std::array<index_t, 4>& facet, std::uint8_t diagonal,
    double min_pyramid_quality);

// Applies closings planned on the model as it stands, whose tetrahedra are
// disjoint; each new apex gets a unique vertex of its own.
OSTRA_HYBRID_API void close_quads(const BRep& model, BRepBuilder& builder,
                                  absl::Span<const QuadClosing> closings);

}  // namespace ostra::internal
