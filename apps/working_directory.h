#pragma once

#include <filesystem>
#include <optional>

namespace ostra {

// Makes a folder the working directory while alive, then goes back: the
// given folder (created if needed, kept afterwards), or by default a fresh
// folder under the temporary directory, removed afterwards. For library
// calls that write their debug snapshots into the working directory.
class WorkingDirectory {
public:
    explicit WorkingDirectory(
        const std::optional<std::filesystem::path>& kept = std::nullopt);
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory();

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    bool remove_;
};

}  // namespace ostra
