#include "apps/scratch_directory.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace ostra {
namespace {

// mkdtemp makes the folder with a name nobody could have prepared, owned by
// us and private: a predictable name in a shared temporary folder could be
// a link planted by another user.
std::filesystem::path private_temporary_folder() {
    auto pattern =
        (std::filesystem::temp_directory_path() / "ostra-hybrid-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder in " +
                                 std::filesystem::temp_directory_path().string() + ": " +
                                 std::strerror(errno));
    }
    return pattern;
}

}  // namespace

ScratchDirectory::ScratchDirectory(const std::optional<std::filesystem::path>& kept)
    : previous_(std::filesystem::current_path()),
      path_(kept ? std::filesystem::absolute(*kept) : private_temporary_folder()),
      remove_(!kept) {
    if (kept) std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    if (remove_) std::filesystem::remove_all(path_, ignored);
}

}  // namespace ostra
