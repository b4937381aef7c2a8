#pragma once

#include "platform/core/basic/export.h"
#include "platform/core/basic/library.h"

namespace ostra {

// Registration of the modification library's model-modifier module (library
// name "ModelModifier"); brings up the core model module first.
class OPENOSTRA_API ModelModifierLibrary : public Library {
public:
    static void initialize();

private:
    friend class Library;
    ModelModifierLibrary();

    void do_initialize() override;
};

}  // namespace ostra
