#pragma once

#include "common/export.h"
#include "frame_field/extracted_elements.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Hosts the element model's line, surface and block vertices in another
// meshing of the model they were extracted from: `model` has the same
// components (same uuids) and the same shape, its blocks meshed with
// tetrahedra and its surfaces with triangles (such as the model whose
// refined copy gave the elements). Each element vertex that had a host gets
// instead the nearest element of its component's mesh in `model` (the
// smallest index among equally near ones), in the same vertex order, so that
// `model` can be resampled along the elements. Throws std::out_of_range for
// an element component without counterpart in `model`.
OSTRA_HYBRID_API void rehost_elements(ExtractedElements& elements, const BRep& model);

}  // namespace ostra
