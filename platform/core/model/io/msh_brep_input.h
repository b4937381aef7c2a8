#pragma once

#include <string>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/io/msh_document.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Builds a model from a gmsh MSH 4.1 file, ASCII or binary:
//  - point, curve, surface and volume entities become corners, lines,
//    surfaces and blocks, in the file's order; an entity without elements is
//    skipped with a warning;
//  - node tags become unique vertices, in the file's node order; each
//    component mesh gets a vertex per node its elements use;
//  - surfaces of triangles only get a TriangulatedSurface3D, others a
//    PolygonalSurface3D; volumes of tetrahedra only a TetrahedralSolid3D,
//    others a HybridSolid3D; adjacencies are computed;
//  - boundary relations come from the $Entities section; a curve or surface
//    that bounds nothing but whose elements lie in a surface or volume mesh
//    (gmsh's embedded entities) becomes internal to it, as does a corner
//    bounding nothing whose vertex such a mesh holds; a corner bounding lines
//    becomes internal to what all its lines are internal to.
// Throws OpenOstraException naming the file (and the line or byte offset when
// the file itself is malformed) for any error of the file or of its data:
// elements of an undefined entity, undefined or repeated node tags, bounding
// entities the file does not define.
OPENOSTRA_API BRep import_msh_brep(const std::string& path);

// The uuid import_msh_brep gives the component of the gmsh entity of
// `dimension` (0 point, 1 curve, 2 surface, 3 volume) and `tag`: made from
// them alone, so that the same file gives the same uuids on every load and
// a program can tell which entity a component came from.
OPENOSTRA_API uuid msh_entity_uuid(int dimension, int tag);

// As import_msh_brep, from a document already read; `name` is used in messages.
OPENOSTRA_API BRep build_brep_from_msh(const MshDocument& document, std::string_view name);

// As import_msh_brep, with the physical groups of the entities that became
// components (their names from $PhysicalNames; a group none of whose
// entities became a component is left out).
OPENOSTRA_API GroupedModel import_msh_model(const std::string& path);
OPENOSTRA_API GroupedModel build_model_from_msh(const MshDocument& document,
                                                std::string_view name);

}  // namespace ostra
