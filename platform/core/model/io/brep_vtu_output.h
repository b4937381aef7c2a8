#pragma once

#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Writes every component mesh of the model into one VTK XML unstructured
// grid (see save_vtu), corners, then lines, surfaces and blocks, each in model
// order, named "<Type> <name>" ("<Type> <uuid>" for an unnamed component), so
// that the "component" cell data tells the components apart. Beside it, what
// load_brep_vtu rebuilds the model from (brep_vtu_arrays.h): the components'
// dimensions, point counts, uuids and names, the relations, and per point
// its unique vertex. Throws OpenOstraException when the file cannot be
// written.
OPENOSTRA_API void save_brep_vtu(const BRep& brep, std::string_view path);

// As above, with per group (those of their members the model has) an Int32
// cell array "group <label>" (physical_group_label), 1 on the cells of its
// members and 0 elsewhere: a Threshold on it in ParaView shows the group.
OPENOSTRA_API void save_brep_vtu(const BRep& brep, std::string_view path,
                                 const PhysicalGroups& groups);

}  // namespace ostra
