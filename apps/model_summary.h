#pragma once

#include <ostream>

#include "platform/core/model/brep.h"

namespace ostra {

// Writes what `ostra-hybrid info` shows of a model: its components, relations
// and unique vertices, its bounding box, and the size of each block mesh and
// of the surface, line and corner meshes taken together.
void write_model_summary(const BRep& brep, std::ostream& out);

}  // namespace ostra
