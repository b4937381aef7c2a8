/*
 * Returns a new TriangulatedSurface in a unique_ptr, its constructor being protected.
 */
#include "platform/core/mesh/triangulated_surface.h"

namespace ostra {

std::unique_ptr<TriangulatedSurface<3>> TriangulatedSurface<3>::create() {
    return std::unique_ptr<TriangulatedSurface>{new TriangulatedSurface};
}

}  // namespace ostra
