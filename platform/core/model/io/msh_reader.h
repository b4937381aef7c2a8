#pragma once

#include <string>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/io/msh_document.h"

namespace ostra {

// Reads a gmsh MSH 4.1 file, ASCII or binary (little-endian, 8-byte sizes).
// Sections other than $MeshFormat, $PhysicalNames, $Entities, $Nodes and
// $Elements are skipped.
// Throws OpenOstraException naming the file and the line (ASCII) or the byte
// offset (binary) of the first problem: a missing file, another MSH version, a
// malformed or truncated section, an unsupported element type, counts that
// exceed what the file can hold, a coordinate that is not finite (NaN or
// infinite).
OPENOSTRA_API MshDocument read_msh_document(const std::string& path);

// As read_msh_document, on content already in memory; `name` is used in messages.
OPENOSTRA_API MshDocument parse_msh_document(std::string_view content,
                                             std::string_view name);

}  // namespace ostra
