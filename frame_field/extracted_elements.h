#pragma once

#include <absl/container/flat_hash_map.h>

#include "platform/core/basic/bijective_mapping.h"
#include "platform/core/basic/generic_mapping.h"
#include "platform/core/basic/model_mapping.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Per element-model component (by uuid), its mesh vertices (in) related to
// the elements of the input component's mesh that host them (out): edges,
// triangles or tetrahedra.
using HostMappings = absl::flat_hash_map<uuid, GenericMapping<index_t, index_t>>;

// The element model built from the extracted hexahedra: a model with the
// input model's components (new uuids), hexahedral block meshes, polygonal
// surfaces, lines and corners on the input features; the component mapping
// (per type name, input uuid in, element uuid out); and the host mappings of
// its lines, surfaces and blocks.
struct ExtractedElements {
    BRep brep;
    ModelMapping<BijectiveMapping<uuid, uuid>> component_mapping;
    HostMappings line_host_mappings;
    HostMappings surface_host_mappings;
    HostMappings block_host_mappings;
};

}  // namespace ostra
