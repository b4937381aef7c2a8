#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/basic/library.h"

namespace ostra {

// Registration of the core model library's model module (library name
// "Model"); brings up the basic module first.
class OPENOSTRA_API OpenOstraModelLibrary : public Library {
public:
    static void initialize();

private:
    friend class Library;
    OpenOstraModelLibrary();

    void do_initialize() override;
};

}  // namespace ostra
