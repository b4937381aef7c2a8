/*
 * Builds the surface remeshing exception with the rejected point as its payload, and reads that
 * point back from it.
 */
#include "platform/remeshing/remeshing_surface_exception.h"

namespace ostra {

RemeshingSurfaceException::RemeshingSurfaceException(const Point<3>& point,
                                                     std::uint8_t code,
                                                     const std::string& message)
    : OpenOstraException("OpenOstra", "RemeshingSurface3D", point, code, message) {}

RemeshingSurfaceException::~RemeshingSurfaceException() = default;

const Point<3>& RemeshingSurfaceException::point() const {
    // The pointer any_cast result is dereferenced directly, so this relies on the payload holding
    // a Point<3>.
    return *std::any_cast<Point<3>>(&payload());
}

}  // namespace ostra
