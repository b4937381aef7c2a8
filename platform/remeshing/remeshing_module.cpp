/*
 * Defines initialization for each remeshing module tag and explicitly instantiates all six tags
 * declared in the header, so the templates are compiled in this library. initialize() registers
 * the module under its tag's name, and do_initialize() brings up the core model library and then
 * the model modifier library.
 */
#include "platform/remeshing/remeshing_module.h"

#include "platform/core/model/open_ostra_model_library.h"
#include "platform/modification/model_modifier_library.h"

namespace ostra {

template <typename Module>
void RemeshingModule<Module>::initialize() {
    Library::initialize_library<RemeshingModule>(Module::name);
}

// The remeshing modules work on models through the model modifier.
template <typename Module>
void RemeshingModule<Module>::do_initialize() {
    OpenOstraModelLibrary::initialize();
    ModelModifierLibrary::initialize();
}

template class RemeshingModule<remeshing_module::Corner>;
template class RemeshingModule<remeshing_module::Line3D>;
template class RemeshingModule<remeshing_module::Surface3D>;
template class RemeshingModule<remeshing_module::Solid>;
template class RemeshingModule<remeshing_module::BRep>;
template class RemeshingModule<remeshing_module::Metric>;

}  // namespace ostra
