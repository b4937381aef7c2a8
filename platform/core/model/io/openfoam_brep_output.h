#pragma once

#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Writes the model's blocks as an OpenFOAM case that OpenFOAM's utilities
// and solvers read as it is: `case_folder/constant/polyMesh/` with points,
// faces, owner, neighbour, boundary and cellZones (ASCII FoamFile format),
// and, in `case_folder/system/`, a controlDict, fvSchemes and fvSolution with
// neutral settings where the case has none (what OpenFOAM's utilities, such
// as checkMesh, need to run).
//  - points and cells are those of solver_mesh (hexahedra, prisms, pyramids
//    and tetrahedra);
//  - a facet of two cells is an internal face, also between two blocks; its
//    owner is the lower cell, and faces are ordered by owner, then by
//    neighbour (upper-triangular order);
//  - the faces of one cell follow, grouped by patch: one patch (type patch)
//    per surface holding boundary faces, in model order, named after the
//    surface (solver_names), then "defaultFaces" ("defaultFaces_2" if a
//    surface has that name) for the boundary faces no surface polygon
//    covers; within a patch by owner, then by facet;
//  - every face's vertex order gives a normal pointing from owner to
//    neighbour, out of the domain on the boundary;
//  - one cell zone per block, named after it.
// The polyMesh folder is replaced as a whole, or not at all (temporary folder
// and rename; a new case folder appears complete); the case's other files
// are kept. Throws OpenOstraException for a facet of more than two cells, or
// when a file cannot be written.
OPENOSTRA_API void export_openfoam_brep(const BRep& brep, std::string_view case_folder);

// As above, with the groups (those of their members the model has) in place
// of their members: one patch per surface group, named after the group
// (physical_group_label as a solver name), holding the boundary faces of its
// surfaces, then one per surface in no group, named after it; one cell zone
// per block group, then one per block in no group. OpenFOAM puts a face in
// one patch and a cell in one zone: a component in several groups goes to
// the first (by dimension, then tag). Groups of lines and corners are left
// out.
OPENOSTRA_API void export_openfoam_brep(const BRep& brep, std::string_view case_folder,
                                        const PhysicalGroups& groups);

}  // namespace ostra
