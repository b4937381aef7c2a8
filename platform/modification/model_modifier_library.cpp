/*
 * Initialises the model-modifier library under the name "ModelModifier"; its setup initialises the
 * core model library.
 */
#include "platform/modification/model_modifier_library.h"

#include "platform/core/model/open_ostra_model_library.h"

namespace ostra {

ModelModifierLibrary::ModelModifierLibrary() = default;

void ModelModifierLibrary::initialize() {
    Library::initialize_library<ModelModifierLibrary>("ModelModifier");
}

void ModelModifierLibrary::do_initialize() { OpenOstraModelLibrary::initialize(); }

}  // namespace ostra
