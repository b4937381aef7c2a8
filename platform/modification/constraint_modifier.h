#pragma once

#include <cstdint>

namespace ostra {

// How a constrained modifier may change the model's features when it removes
// or moves vertices.
struct ConstraintModifier {
    enum ConstraintMode : std::uint8_t {
        // Every change must keep each component's border where it is: a
        // vertex of a line, surface or block border leaves only along that
        // border (line vertices along their line, surface-border vertices
        // along their surface's border), corners never go, and no change may
        // make two components share a vertex they did not share.
        BORDER_CONSTRAINT = 2
    };
};

}  // namespace ostra
