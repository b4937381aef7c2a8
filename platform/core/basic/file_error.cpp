/*
 * Builds the IO library's file error and turns errno into a std::error_code, which is empty when
 * errno is zero.
 */
#include "platform/core/basic/file_error.h"

#include <cerrno>
#include <utility>

namespace ostra {

FileError::FileError(std::string path, std::error_code error, const std::string& message)
    : OpenOstraPlatformException("IO", message), path_(std::move(path)), error_(error) {}

FileError::~FileError() = default;

std::error_code FileError::last_system_error() {
    return errno == 0 ? std::error_code{}
                      : std::error_code{errno, std::generic_category()};
}

}  // namespace ostra
