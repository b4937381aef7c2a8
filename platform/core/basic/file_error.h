#pragma once

#include <string>
#include <system_error>

#include "platform/core/basic/export.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {

// A file or folder that cannot be opened, read, created, written or renamed
// (library name "IO"). Keeps the path and what the system reported, so that a
// caller can tell a missing file from a refused one; a file that opens but
// holds something wrong is an OpenOstraException of another kind.
class OPENOSTRA_API FileError : public OpenOstraPlatformException {
public:
    // `message` is the whole text what() returns.
    FileError(std::string path, std::error_code error, const std::string& message);
    ~FileError() override;

    const std::string& path() const { return path_; }
    // errno's value in the generic category, or empty when the system gave
    // no reason (a stream's failure without errno set).
    const std::error_code& error() const { return error_; }

    // The error errno holds now: to be taken right after the failed call.
    static std::error_code last_system_error();

private:
    std::string path_;
    std::error_code error_;
};

}  // namespace ostra
