/*
 * Allocates the builder through its private constructor; the surface passed in must outlive it.
 */
#include "platform/core/mesh/triangulated_surface_builder.h"

namespace ostra {

std::unique_ptr<TriangulatedSurfaceBuilder<3>> TriangulatedSurfaceBuilder<3>::create(TriangulatedSurface<3>& mesh) {
    return std::unique_ptr<TriangulatedSurfaceBuilder>{new TriangulatedSurfaceBuilder{mesh}};
}

}  // namespace ostra
