/*
 * Defines the constructors and destructors of the platform's exception types. The platform variant
 * fixes the project name, leaves the payload empty and passes the rest to the base, whose message
 * becomes what().
 */
#include "platform/core/basic/open_ostra_exception.h"

#include <utility>

namespace ostra {

OpenOstraException::OpenOstraException(std::string project_name, std::string library_name,
                                       std::any payload, std::uint8_t code,
                                       const std::string& message)
    : std::runtime_error(message),
      project_name_(std::move(project_name)),
      library_name_(std::move(library_name)),
      payload_(std::move(payload)),
      code_(code) {}

OpenOstraException::~OpenOstraException() = default;

OpenOstraPlatformException::OpenOstraPlatformException(std::string library_name,
                                                       const std::string& message,
                                                       std::uint8_t code)
    : OpenOstraException("OpenOstra", std::move(library_name), std::any{}, code, message) {}

OpenOstraPlatformException::~OpenOstraPlatformException() = default;

}  // namespace ostra
