/*
 * Registers the frame-field library under the name "FrameField" through the generic Library
 * registration; its initialization step in turn initializes the model library and then the
 * model-modifier library.
 */
#include "frame_field/ostra_hybrid_frame_field_library.h"

#include "platform/core/model/open_ostra_model_library.h"
#include "platform/modification/model_modifier_library.h"

namespace ostra {

OstraHybridFrameFieldLibrary::OstraHybridFrameFieldLibrary() = default;
OstraHybridFrameFieldLibrary::~OstraHybridFrameFieldLibrary() = default;

void OstraHybridFrameFieldLibrary::initialize() {
    Library::initialize_library<OstraHybridFrameFieldLibrary>("FrameField");
}

void OstraHybridFrameFieldLibrary::do_initialize() {
    OpenOstraModelLibrary::initialize();
    ModelModifierLibrary::initialize();
}

}  // namespace ostra
