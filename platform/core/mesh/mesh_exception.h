#pragma once

#include <string>

#include "platform/core/basic/export.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

// Raised by the mesh library (library name "Mesh") when a caller breaks a
// mesh operation's requirement.
class OPENOSTRA_API OpenOstraMeshException : public OpenOstraPlatformException {
public:
    explicit OpenOstraMeshException(const std::string& message);
    ~OpenOstraMeshException() override;
};

namespace detail {
// Header templates throw through this to keep the exception's code in one
// library.
[[noreturn]] OPENOSTRA_API void throw_mesh_exception(const std::string& message);
}  // namespace detail

}  // namespace ostra
