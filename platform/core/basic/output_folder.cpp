#include "platform/core/basic/output_folder.h"

#include <filesystem>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/file_error.h"
#include "platform/core/basic/temporary_name.h"

namespace ostra {
namespace {

// A destination given with a trailing separator names the same folder.
std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

OutputFolder::OutputFolder(std::string path)
    : path_(without_trailing_separators(std::move(path))),
      temporary_path_(temporary_name(path_)) {
    std::error_code error;
    std::filesystem::create_directories(temporary_path_, error);
    if (error) {
        throw FileError(
            path_, error,
            absl::StrCat(path_, ": cannot create the folder: ", error.message()));
    }
}

OutputFolder::~OutputFolder() {
    if (committed_) return;
    std::error_code ignored;
    std::filesystem::remove_all(temporary_path_, ignored);
}

void OutputFolder::commit() {
    // A folder cannot be renamed onto a non-empty one: the previous folder is
    // moved aside first, and back if the new one cannot take its place.
    std::error_code error;
    const bool replacing = std::filesystem::exists(path_, error);
    const auto previous = temporary_name(path_);
    if (replacing) std::filesystem::rename(path_, previous, error);
    if (!error) {
        std::filesystem::rename(temporary_path_, path_, error);
        if (error && replacing) {
            std::error_code ignored;
            std::filesystem::rename(previous, path_, ignored);
        }
    }
    if (error) {
        throw FileError(
            path_, error,
            absl::StrCat(path_, ": cannot replace the folder: ", error.message()));
    }
    committed_ = true;
    if (replacing) std::filesystem::remove_all(previous, error);
}

}  // namespace ostra
