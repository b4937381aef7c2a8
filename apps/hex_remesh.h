#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// The ParaView views the tool writes beside the kept model snapshots: each
// ".vx_brep" snapshot also as ".vtu" ("hex.vtu" for "hex.vx_brep").
std::vector<std::string> snapshot_view_names();

// Remeshes `brep` in place into a hex-dominant mesh of one target size,
// reporting the phases and their durations on `progress`; kept snapshots get
// their views.
void hex_remesh(BRep& brep, double target_size, const HexRemeshOptions& options,
                std::ostream& progress);

}  // namespace ostra
