#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace ostra::python {

// A private folder of the system's temporary folder (mkdtemp: a name nobody
// could have prepared), removed with what it holds: where the modules put
// files nobody asked to keep.
class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(
              (std::filesystem::temp_directory_path() / "ostra-hybrid-XXXXXX").string()) {
        auto pattern = path_.string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "cannot create a temporary folder", path_,
                std::error_code{errno, std::generic_category()});
        }
        path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ostra::python
