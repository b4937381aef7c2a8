/*
 * Makes a folder the process's working directory for the object's lifetime and restores the
 * previous one afterwards. By default the folder is named from the process id under the temporary
 * directory and removed at the end. A kept folder is made if needed and left in place.
 */
#include "apps/working_directory.h"

#include <string>

#include <unistd.h>

namespace ostra {

WorkingDirectory::WorkingDirectory(const std::optional<std::filesystem::path>& kept)
    : previous_(std::filesystem::current_path()),
      path_(kept ? std::filesystem::absolute(*kept)
                 : std::filesystem::temp_directory_path() /
                       ("ostra-hybrid-" + std::to_string(::getpid()))),
      remove_(!kept) {
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Errors are swallowed so the destructor never throws; only the default folder is removed.
    if (remove_) std::filesystem::remove_all(path_, ignored);
}

}  // namespace ostra
