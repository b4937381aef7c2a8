/*
 * Makes the builder bound to a given polygonal surface, through the builder's private constructor.
 */
#include "platform/core/mesh/polygonal_surface_builder.h"

namespace ostra {

std::unique_ptr<PolygonalSurfaceBuilder<3>> PolygonalSurfaceBuilder<3>::create(PolygonalSurface<3>& mesh) {
    return std::unique_ptr<PolygonalSurfaceBuilder>{new PolygonalSurfaceBuilder{mesh}};
}

}  // namespace ostra
