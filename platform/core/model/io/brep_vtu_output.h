#pragma once

#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Writes every component mesh of the model into one VTK XML unstructured
// grid (see save_vtu), corners, then lines, surfaces and blocks, each in model
// order, named "<Type> <name>" ("<Type> <uuid>" for an unnamed component), so
// that the "component" cell data tells the components apart. Throws
// OpenOstraException when the file cannot be written.
OPENOSTRA_API void save_brep_vtu(const BRep& brep, std::string_view path);

}  // namespace ostra
