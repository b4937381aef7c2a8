#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// A deep copy of the model: every component with the same uuid, name and
// mesh class, its mesh copied with its elements' status, adjacencies, edge
// and facet tables and attributes; the relations in the same order; the
// unique vertices with the same indices, each bound to the same component
// mesh vertices in the same order. The copy shares nothing with `model`.
OPENOSTRA_API BRep clone(const BRep& model);

}  // namespace ostra
