#pragma once

#include "common/export.h"
#include "platform/core/basic/library.h"

namespace ostra {

// Registration of the frame-field library (library name "FrameField"). Call
// initialize() before using any class of the library; it brings up the core
// model library's model module and the modification library's model-modifier
// module. Any number of calls, from any thread: one instance is registered.
class OSTRA_HYBRID_API OstraHybridFrameFieldLibrary : public Library {
public:
    OstraHybridFrameFieldLibrary();
    ~OstraHybridFrameFieldLibrary() override;

    static void initialize();

private:
    void do_initialize() override;
};

}  // namespace ostra
