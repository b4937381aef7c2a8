#pragma once

#include <fstream>
#include <string>

#include "platform/core/basic/export.h"
#include "platform/core/basic/removal_on_signal.h"

namespace ostra {

// A file written under a temporary name beside its destination and renamed
// onto it by commit(): readers never see a half-written file, and an output
// abandoned by an error (destroyed without commit) leaves nothing behind and
// the previous file, if any, untouched (as does a signal, once
// install_removal_on_signal() is called).
class OPENOSTRA_API OutputFile {
public:
    // Throws OpenOstraException when the temporary file cannot be created.
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    std::ofstream& stream() { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes, checks that every write succeeded and renames the file onto its
    // destination. Throws OpenOstraException naming the file on failure.
    void commit();

private:
    std::string path_;
    std::string temporary_path_;
    // A signal that ends the process mid-write leaves no partial file either.
    RemovalOnSignal removal_;
    std::ofstream stream_;
    bool committed_{false};
};

}  // namespace ostra
