#pragma once

#include <any>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/core/basic/export.h"

namespace ostra {

// Root of every error raised by the platform and by the libraries built on it.
// Carries, besides the message returned by what(), the project and library
// that raised it, an 8-bit code chosen at the throw site and a payload of any
// type (empty unless the throw site has a value worth handing to the catcher).
class OPENOSTRA_API OpenOstraException : public std::runtime_error {
public:
    OpenOstraException(std::string project_name, std::string library_name, std::any payload,
                       std::uint8_t code, const std::string& message);
    OpenOstraException(const OpenOstraException&) = default;
    OpenOstraException(OpenOstraException&&) noexcept = default;
    OpenOstraException& operator=(const OpenOstraException&) = default;
    OpenOstraException& operator=(OpenOstraException&&) noexcept = default;
    ~OpenOstraException() override;

    const std::string& project_name() const { return project_name_; }
    const std::string& library_name() const { return library_name_; }
    std::uint8_t code() const { return code_; }
    const std::any& payload() const { return payload_; }

private:
    std::string project_name_;
    std::string library_name_;
    std::any payload_;
    std::uint8_t code_;
};

// Raised by the platform itself, with project name "OpenOstra".
class OPENOSTRA_API OpenOstraPlatformException : public OpenOstraException {
public:
    OpenOstraPlatformException(std::string library_name, const std::string& message,
                               std::uint8_t code = 0);
    ~OpenOstraPlatformException() override;
};

}  // namespace ostra
