#pragma once

#include "common/export.h"
#include "platform/core/basic/library.h"

namespace ostra {

// Registration of the remeshing library (library name "BRep"). Call
// initialize() before using the library; it brings up the frame-field
// library first, then the simplicial remeshing library's corner, line,
// surface, solid, BRep and metric modules. Any number of calls, from any
// thread: one instance is registered.
class OSTRA_HYBRID_API OstraHybridBRepLibrary : public Library {
public:
    OstraHybridBRepLibrary();
    ~OstraHybridBRepLibrary() override;

    static void initialize();

private:
    void do_initialize() override;
};

}  // namespace ostra
