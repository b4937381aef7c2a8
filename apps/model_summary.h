#pragma once

#include <absl/container/flat_hash_map.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// How gmsh names the entities the components were read from ("volume 2"),
// by uuid, for the components without a name of their own; found among the
// uuids the MSH reader makes from entity tags. Gmsh numbers each dimension's
// entities from 1 up, mostly without gaps, so tags up to a bound well above
// the component count are enough.
using GmshLabels = absl::flat_hash_map<uuid, std::string>;
GmshLabels gmsh_labels(const BRep& brep);

// Writes what `ostra-hybrid info` shows of a model: its components, relations
// and unique vertices, its bounding box, the size of each block mesh (named
// after its gmsh volume when read from .msh) and of the surface, line and
// corner meshes taken together, and the spread of the edge lengths of lines,
// surfaces and blocks, to choose a target size from.
void write_model_summary(const BRep& brep, const GmshLabels& labels, std::ostream& out);

// The lines with each component uuid replaced by its gmsh entity ("surface
// 12") where the component was read from .msh and has no name of its own:
// the topology check's messages, for people who know their model by gmsh.
std::vector<std::string> with_gmsh_labels(const GmshLabels& labels,
                                          std::vector<std::string> lines);

// One line per physical group: dimension, tag, name and member count;
// nothing for a model without groups.
void write_group_summary(const PhysicalGroups& groups, std::ostream& out);

}  // namespace ostra
