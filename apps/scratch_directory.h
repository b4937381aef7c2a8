#pragma once

#include <filesystem>
#include <optional>

namespace ostra {

// The library writes its debug snapshots into the working directory: while
// alive, this runs the process in a folder of its own, then goes back. The
// folder is `kept` when given (created if needed, left in place afterwards),
// otherwise a fresh private temporary folder that is removed. Paths the
// caller holds must be absolute (or resolved before) while it is alive.
class ScratchDirectory {
public:
    explicit ScratchDirectory(
        const std::optional<std::filesystem::path>& kept = std::nullopt);
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    bool remove_;
};

}  // namespace ostra
