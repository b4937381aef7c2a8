/*
 * Defines the thrower that Point::operator/= calls when its divisor is too close to zero.
 */
#include "platform/core/geometry/point.h"

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra::detail {

void throw_point_division_by_zero() {
    throw OpenOstraPlatformException(
        "Geometry", "[Point::operator/] Cannot divide Point by something close to zero");
}

}  // namespace ostra::detail
