#include "brep/scratch_directory.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace ostra {
namespace {

// mkdtemp makes the folder with a name nobody could have prepared, owned by
// us and private: a predictable name in a shared temporary folder could be
// a link planted by another user.
std::filesystem::path new_folder(const std::filesystem::path& parent,
                                 const char* prefix) {
    auto pattern = (std::filesystem::absolute(parent) / prefix).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error(
            "cannot create a folder", parent,
            std::error_code{errno, std::generic_category()});
    }
    return pattern;
}

}  // namespace

ScratchDirectory::ScratchDirectory(const std::optional<std::filesystem::path>& kept)
    : previous_(std::filesystem::current_path()),
      path_(kept ? std::filesystem::absolute(*kept)
                 : new_folder(std::filesystem::temp_directory_path(), "ostra-hybrid-")),
      remove_(!kept) {
    if (remove_) removal_.emplace(path_.string());
    try {
        if (kept) std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    } catch (...) {
        std::error_code ignored;
        if (remove_) std::filesystem::remove_all(path_, ignored);
        throw;
    }
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (remove_) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path create_run_folder(const std::filesystem::path& parent) {
    return new_folder(parent, "ostra-hybrid-run-");
}

}  // namespace ostra
