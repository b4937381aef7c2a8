#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"

namespace ostra {

// Names that both OpenFOAM (patch and zone words) and Abaqus-style input
// files (set and surface names) accept, one per given name: characters other
// than ASCII letters, digits and '_' become '_', a name that does not start
// with a letter gets "<fallback>_" in front, and names are cut to 80
// characters (CalculiX's limit). An empty name becomes "<fallback>_<n>" (n =
// its position + 1, as gmsh numbers entities). A name equal to an earlier one
// ignoring case (Abaqus ignores it) gets "_2", "_3", ... appended.
OPENOSTRA_API std::vector<std::string> solver_names(
    const std::vector<std::string_view>& names, std::string_view fallback);

}  // namespace ostra
