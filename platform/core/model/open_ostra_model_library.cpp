/*
 * Registers the model library under the name "Model"; initializing it first brings up the basic
 * library it builds on.
 */
#include "platform/core/model/open_ostra_model_library.h"

#include "platform/core/basic/open_ostra_basic_library.h"

namespace ostra {

OpenOstraModelLibrary::OpenOstraModelLibrary() = default;

void OpenOstraModelLibrary::initialize() {
    Library::initialize_library<OpenOstraModelLibrary>("Model");
}

void OpenOstraModelLibrary::do_initialize() { OpenOstraBasicLibrary::initialize(); }

}  // namespace ostra
