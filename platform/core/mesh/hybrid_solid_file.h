#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/hybrid_solid.h"

namespace ostra {

// The native hybrid-solid file (".vx_hso3d"): the binary container of
// binary_file.h (magic "OSTRAHSO", version 1) holding one mesh as
// mesh_file.h writes it.

// Writes the solid under `path` (a temporary file renamed at the end, so an
// error leaves any earlier file as it was) and returns the list of files
// written (`path` alone). Throws OpenOstraException when the name does not end
// in ".vx_hso3d" or the file cannot be written.
OPENOSTRA_API std::vector<std::string> save_hybrid_solid(const HybridSolid<3>& solid,
                                                         std::string_view path);

// Throws OpenOstraException when the file cannot be read, is not a hybrid-solid
// file, is truncated or corrupted (checksum), or holds indices out of range.
OPENOSTRA_API std::unique_ptr<HybridSolid<3>> load_hybrid_solid(std::string_view path);

}  // namespace ostra
