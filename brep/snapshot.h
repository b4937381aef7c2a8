#pragma once

#include <filesystem>
#include <string>

#include "platform/core/model/brep.h"

namespace ostra::internal {

// Where the remesh writes its debug snapshots, and in which units.
struct Snapshots {
    // Empty: the working directory.
    std::filesystem::path folder;
    // The factor that brings a model remeshed at another scale (ModelScale)
    // back to its own units.
    double to_model_units{1.};
};

// Saves a debug snapshot of `model` under `name` as `snapshots` say.
void save_snapshot(const BRep& model, const std::string& name,
                   const Snapshots& snapshots);

}  // namespace ostra::internal
