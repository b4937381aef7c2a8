#pragma once

#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/io/vtu_document.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Rebuilds the model save_brep_vtu wrote, with its groups: the components
// with their uuids, names and meshes (surfaces of triangles only as
// TriangulatedSurface3D, others PolygonalSurface3D; blocks of tetrahedra only
// as TetrahedralSolid3D, others HybridSolid3D), the relations, the unique
// vertices and the groups' memberships (a component is in a group when its
// cells are marked in the group's array). Arrays it does not know are
// ignored. Throws OpenOstraException naming the file for what
// read_vtu_document refuses, for a file that lacks the arrays save_brep_vtu
// writes beside the meshes (a .vtu of another program), and for data that
// contradicts itself (a cell using points of another component, an unknown
// cell type, a bad uuid, counts that do not add up).
OPENOSTRA_API GroupedModel load_brep_vtu(std::string_view path);

// As load_brep_vtu, from a document already read; `name` is used in messages.
OPENOSTRA_API GroupedModel build_model_from_vtu(const VtuDocument& document,
                                                std::string_view name);

}  // namespace ostra
