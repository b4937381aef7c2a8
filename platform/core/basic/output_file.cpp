/*
 * Implements the write-then-rename file. The constructor opens a temporary sibling and registers
 * it for removal on signals. commit() renames it onto the destination, and the destructor deletes
 * it unless commit() succeeded.
 */
#include "platform/core/basic/output_file.h"

#include <cstdio>
#include <filesystem>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/temporary_name.h"

namespace ostra {

// Member order matters here: temporary_path_ is built from path_, and removal_ registers the
// absolute temporary path before stream_ creates the file.
OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      temporary_path_(temporary_name(path_)),
      removal_(std::filesystem::absolute(temporary_path_).string()),
      stream_(temporary_path_, std::ios::binary | std::ios::trunc) {
    if (!stream_) {
        throw FileError(
            path_, FileError::last_system_error(),
            absl::StrCat(path_, ": cannot create the file (is the folder writable?)"));
    }
}

OutputFile::~OutputFile() {
    if (committed_) return;
    stream_.close();
    std::error_code ignored;
    std::filesystem::remove(temporary_path_, ignored);
}

void OutputFile::commit() {
    stream_.flush();
    // written catches a failed write or flush. fail() after close() also catches a failure of
    // close itself.
    const bool written = static_cast<bool>(stream_);
    stream_.close();
    if (!written || stream_.fail()) {
        throw FileError(path_, FileError::last_system_error(),
                        absl::StrCat(path_, ": writing failed (disk full?)"));
    }
    std::error_code error;
    std::filesystem::rename(temporary_path_, path_, error);
    if (error) {
        throw FileError(
            path_, error,
            absl::StrCat(path_, ": cannot replace the file: ", error.message()));
    }
    // This is set only after the rename, so a throw above leaves the destructor to delete the
    // temporary file.
    committed_ = true;
}

}  // namespace ostra
