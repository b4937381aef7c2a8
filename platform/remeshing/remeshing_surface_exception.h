#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/point.h"

namespace ostra {

// Raised when a surface cannot take a point meant for it; the payload is that
// Point<3>. Project "OpenOstra", library "RemeshingSurface3D".
class OPENOSTRA_API RemeshingSurfaceException : public OpenOstraException {
public:
    RemeshingSurfaceException(const Point<3>& point, std::uint8_t code,
                              const std::string& message);
    ~RemeshingSurfaceException() override;

    // The point of the payload.
    const Point<3>& point() const;
};

}  // namespace ostra
