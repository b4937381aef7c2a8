#include "platform/core/basic/open_ostra_basic_library.h"

namespace ostra {

OpenOstraBasicLibrary::OpenOstraBasicLibrary() = default;

void OpenOstraBasicLibrary::initialize() {
    Library::initialize_library<OpenOstraBasicLibrary>("Basic");
}

// The basic module depends on no other module.
void OpenOstraBasicLibrary::do_initialize() {}

}  // namespace ostra
