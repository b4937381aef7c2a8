/*
 * Makes empty polygonal surfaces through the class's protected constructor.
 */
#include "platform/core/mesh/polygonal_surface.h"

namespace ostra {

std::unique_ptr<PolygonalSurface<3>> PolygonalSurface<3>::create() {
    return std::unique_ptr<PolygonalSurface>{new PolygonalSurface};
}

}  // namespace ostra
