#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

// Common base of the errors of the frame-field and remeshing libraries:
// project name "OstraHybrid", the library name given by the subclass.
// Defined here, in the header, so that both libraries share it.
class OPENOSTRA_API OstraHybridException : public OpenOstraException {
public:
    OstraHybridException(std::string library_name, std::any payload, std::uint8_t code,
                         const std::string& message)
        : OpenOstraException("OstraHybrid", std::move(library_name), std::move(payload), code,
                             message) {}
};

}  // namespace ostra
