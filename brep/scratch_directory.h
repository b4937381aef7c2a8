#pragma once

#include <filesystem>
#include <optional>

#include "common/export.h"
#include "platform/core/basic/removal_on_signal.h"

namespace ostra {

// The remesh writes its debug snapshots into the working directory: while
// alive, this runs the process in a folder of its own, then goes back. The
// folder is `kept` when given (created if needed, left in place afterwards),
// otherwise a fresh private temporary folder that is removed. Paths the
// caller holds must be absolute (or resolved before) while it is alive.
// Throws std::filesystem::filesystem_error when the folder cannot be made or
// entered.
class OSTRA_HYBRID_API ScratchDirectory {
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
    // A signal ending the process removes the temporary folder too.
    std::optional<RemovalOnSignal> removal_;
};

// A new folder "ostra-hybrid-run-XXXXXX" inside `parent`, with a name no
// earlier run and no file of the user's has: where a run's snapshots go
// without replacing anything.
OSTRA_HYBRID_API std::filesystem::path create_run_folder(
    const std::filesystem::path& parent);

}  // namespace ostra
