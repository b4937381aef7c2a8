/*
 * Writes a debug snapshot of a model under the snapshot folder. When the unit factor is exactly 1
 * it saves the model as is; otherwise it scales and saves a clone, leaving the const model as it
 * was.
 */
#include "brep/snapshot.h"

#include "platform/core/model/brep_clone.h"
#include "platform/core/model/helpers/brep_scaling.h"
#include "platform/core/model/io/native_brep_file.h"

namespace ostra::internal {

void save_snapshot(const BRep& model, const std::string& name,
                   const Snapshots& snapshots) {
    const auto path = (snapshots.folder / name).string();
    if (snapshots.to_model_units == 1.) {
        save_brep(model, path);
        return;
    }
    auto scaled = clone(model);
    scale_brep(scaled, snapshots.to_model_units);
    save_brep(scaled, path);
}

}  // namespace ostra::internal
