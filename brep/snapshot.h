#pragma once

#include <string>

#include "platform/core/model/brep.h"

namespace ostra::internal {

// Saves a debug snapshot of `model` under `name` in the working directory,
// scaled by `to_model_units` first when it is not 1: a remesh run at a
// reference scale (ModelScale) shows its snapshots in the model's own units.
void save_snapshot(const BRep& model, const std::string& name, double to_model_units);

}  // namespace ostra::internal
