#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "platform/core/model/brep.h"

namespace ostra {

// Remeshes a model meshed with tetrahedra in place along its hexahedral
// elements for one target size everywhere, reporting the result's size and
// the duration on `progress`. The library's debug snapshots are written into
// `snapshots` when given (created if needed), else into a temporary folder
// removed afterwards, so the working directory stays clean.
void hex_remesh(BRep& brep, double target_size,
                const std::optional<std::filesystem::path>& snapshots,
                std::ostream& progress);

}  // namespace ostra
