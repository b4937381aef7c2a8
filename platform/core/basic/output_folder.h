#pragma once

#include <string>

#include "platform/core/basic/export.h"

namespace ostra {

// A folder filled under a temporary name beside its destination and renamed
// onto it by commit(), the folder counterpart of OutputFile: readers see the
// previous folder or the complete new one, and an output abandoned by an
// error (destroyed without commit) leaves nothing behind.
class OPENOSTRA_API OutputFolder {
public:
    // Creates the temporary folder (and the destination's parent folders).
    // Throws OpenOstraException when it cannot be created.
    explicit OutputFolder(std::string path);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    const std::string& path() const { return path_; }
    // Where the content goes until commit().
    const std::string& temporary_path() const { return temporary_path_; }

    // Replaces the destination (and all it held) with the temporary folder.
    // Throws OpenOstraException naming the folder on failure, leaving the
    // previous destination in place.
    void commit();

private:
    std::string path_;
    std::string temporary_path_;
    bool committed_{false};
};

}  // namespace ostra
