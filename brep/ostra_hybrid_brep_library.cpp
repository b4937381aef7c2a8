/*
 * Registers the remeshing library under the name "BRep" and brings up the libraries it depends on.
 */
#include "brep/ostra_hybrid_brep_library.h"

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/remeshing/remeshing_module.h"

namespace ostra {

OstraHybridBRepLibrary::OstraHybridBRepLibrary() = default;
OstraHybridBRepLibrary::~OstraHybridBRepLibrary() = default;

void OstraHybridBRepLibrary::initialize() {
    Library::initialize_library<OstraHybridBRepLibrary>("BRep");
}

// The frame-field library comes first, then the remeshing corner, line, surface, solid, BRep and
// metric modules, in that order.
void OstraHybridBRepLibrary::do_initialize() {
    OstraHybridFrameFieldLibrary::initialize();
    RemeshingCornerLibrary::initialize();
    RemeshingLine3DLibrary::initialize();
    RemeshingSurface3DLibrary::initialize();
    RemeshingSolidLibrary::initialize();
    RemeshingBRepLibrary::initialize();
    RemeshingMetricLibrary::initialize();
}

}  // namespace ostra
