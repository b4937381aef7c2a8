#pragma once

#include <string>
#include <string_view>

#include "platform/core/model/physical_groups.h"

namespace ostra {

// True when the file is CAD the tool meshes before working on it: STEP
// (.step, .stp), IGES (.iges, .igs) or OpenCASCADE BREP (.brep), in any case.
bool is_cad_file(std::string_view path);

// The tetrahedral model of the CAD file's solids, meshed by gmsh (cad.py,
// installed beside the tool as share/ostra-hybrid/cad.py, run by
// /usr/bin/python3 in a separate process in a private temporary folder) with
// edges of about `size` (0: gmsh's own choice), with the CAD's physical groups
// or, lacking them, its entity names as groups. Throws InputError with gmsh's
// message when it refuses the file, and naming the Debian package python3-gmsh
// when python3 or its gmsh module is missing.
GroupedModel mesh_cad_file(const std::string& path, double size);

}  // namespace ostra
