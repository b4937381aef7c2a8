/*
 * Defines the mesh exception, which tags every message with the library name "Mesh", and the
 * out-of-line thrower that header templates call.
 */
#include "platform/core/mesh/mesh_exception.h"

namespace ostra {

OpenOstraMeshException::OpenOstraMeshException(const std::string& message)
    : OpenOstraPlatformException("Mesh", message) {}

OpenOstraMeshException::~OpenOstraMeshException() = default;

namespace detail {
void throw_mesh_exception(const std::string& message) { throw OpenOstraMeshException(message); }
}  // namespace detail

}  // namespace ostra
