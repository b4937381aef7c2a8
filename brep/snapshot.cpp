#include "brep/snapshot.h"

#include "platform/core/model/brep_clone.h"
#include "platform/core/model/helpers/brep_scaling.h"
#include "platform/core/model/io/native_brep_file.h"

namespace ostra::internal {

void save_snapshot(const BRep& model, const std::string& name, double to_model_units) {
    if (to_model_units == 1.) {
        save_brep(model, name);
        return;
    }
    auto scaled = clone(model);
    scale_brep(scaled, to_model_units);
    save_brep(scaled, name);
}

}  // namespace ostra::internal
