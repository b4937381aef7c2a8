#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// The sum of the signed volumes of every block's polyhedra, block by block
// in the model's order: the same model gives the same figure to the bit.
OPENOSTRA_API double blocks_volume(const BRep& model);

}  // namespace ostra
