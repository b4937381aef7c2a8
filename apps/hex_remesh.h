#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "brep/hex_dominant_remesh.h"
#include "platform/core/model/brep.h"

namespace ostra {

struct HexRemeshOptions {
    RemeshOptions remesh;
    // The blocks' double vertex attribute whose gradient the hexahedra follow.
    std::optional<std::string> following_attribute;
    // Where the library's debug snapshots are kept; none: a temporary folder
    // that is removed afterwards.
    std::optional<std::filesystem::path> snapshots;
};

// Remeshes `brep` in place into a hex-dominant mesh of one target size,
// reporting the phases and their durations on `progress`.
void hex_remesh(BRep& brep, double target_size, const HexRemeshOptions& options,
                std::ostream& progress);

}  // namespace ostra
