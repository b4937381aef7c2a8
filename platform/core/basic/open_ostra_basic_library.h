#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/basic/library.h"

namespace ostra {

// Registration of the core model library's basic module (library name "Basic").
class OPENOSTRA_API OpenOstraBasicLibrary : public Library {
public:
    // Registers and initializes the module; any number of calls, from any thread.
    static void initialize();

private:
    friend class Library;
    OpenOstraBasicLibrary();

    void do_initialize() override;
};

}  // namespace ostra
