#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Multiplies every point of every component mesh of `model` by `factor`.
// With a power of two the products are exact (short of overflow), so that
// scaling back by its inverse gives the points back bit for bit.
OPENOSTRA_API void scale_brep(BRep& model, double factor);

}  // namespace ostra
