#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Writes what `ostra-hybrid info` shows of a model: its components, relations
// and unique vertices, its bounding box, the size of each block mesh (named
// after its gmsh volume when read from .msh) and of the surface, line and
// corner meshes taken together, and the spread of the edge lengths of lines,
// surfaces and blocks, to choose a target size from.
void write_model_summary(const BRep& brep, std::ostream& out);

// The lines with each component uuid replaced by its gmsh entity ("surface
// 12") where the component was read from .msh and has no name of its own:
// the topology check's messages, for people who know their model by gmsh.
std::vector<std::string> with_gmsh_labels(const BRep& brep,
                                          std::vector<std::string> lines);

// One line per physical group: dimension, tag, name and member count;
// nothing for a model without groups.
void write_group_summary(const PhysicalGroups& groups, std::ostream& out);

}  // namespace ostra
