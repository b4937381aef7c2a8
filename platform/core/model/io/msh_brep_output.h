#pragma once

#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Writes the model as a gmsh MSH 4.1 ASCII file, which import_msh_brep reads
// back:
//  - one entity per component: corners, lines, surfaces and blocks become
//    point, curve, surface and volume entities tagged 1, 2, ... in model
//    order, bounded by the entities of their boundary relations, with the
//    bounding box of their mesh (a point entity stands at its mesh's first
//    point; empty meshes give zeros);
//  - node tag = unique vertex + 1; each unique vertex bound to a component
//    mesh vertex is written once, in the node block of the first component
//    holding it (corners first, then lines, surfaces and blocks); component
//    mesh vertices bound to no unique vertex get their own tags after the
//    last unique vertex; unique vertices bound to nothing are not written;
//  - elements per entity, one block per element type, in mesh order: a point
//    (type 15) per corner vertex, lines (1), triangles (2) and quadrangles (3),
//    tetrahedra (4), hexahedra (5), prisms (6) and pyramids (7), with our
//    local vertex numbering, which is gmsh's for these first-order cells.
// Internal relations are not written (gmsh has no such list: the importer
// finds them again from the meshes). The file appears at `path` only once
// complete (temporary file and rename). Throws OpenOstraException for a
// surface polygon of more than four vertices, or when the file cannot be
// written.
OPENOSTRA_API void export_msh_brep(const BRep& brep, std::string_view path);

// As above, with the groups (those of their members the model has) as
// physical groups: each entity lists the tags of the groups holding its
// component, and a $PhysicalNames section names them all (physical_group_label,
// with '_' for a double quote or a line break, which MSH names cannot hold).
OPENOSTRA_API void export_msh_brep(const BRep& brep, std::string_view path,
                                   const PhysicalGroups& groups);

}  // namespace ostra
