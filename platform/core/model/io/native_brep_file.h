#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// The native model file (".vx_brep"): the binary container of binary_file.h
// (magic "OSTRABRP", version 1, or 2 with physical groups) holding
//   - per component type (corners, lines, surfaces, blocks): the component
//     count (u64), then per component in model order its uuid (16 bytes),
//     name (string) and mesh as mesh_file.h writes it (its class decides the
//     class it is read back as);
//   - the relations in their order: types (u8 array, RelationType values),
//     from and to components (two u32 arrays of component positions, counted
//     over corners, lines, surfaces then blocks);
//   - the unique vertices: per unique vertex its number of component mesh
//     vertices (u32 array), then those component mesh vertices one unique
//     vertex after the other, in their order, as component positions and
//     mesh vertices (two u32 arrays).
//   - version 2 only, for a model with physical groups: the group count
//     (u64), then per group its dimension and tag (i32), name (string) and
//     member component positions (u32 array). Version 1 files read as models
//     without groups.
// The meshes' unique-vertex binding attribute is not stored with them: the
// table above restores it.

// Writes the model under `path` (a temporary file renamed at the end, so an
// error leaves any earlier file as it was) and returns the list of files
// written (`path` alone). Throws OpenOstraException when the name does not
// end in ".vx_brep" or the file cannot be written.
OPENOSTRA_API std::vector<std::string> save_brep(const BRep& brep, std::string_view path);

// Gives back the saved model exactly: uuids, names and order of the
// components, meshes (see mesh_file.h for what a mesh keeps), relations and
// unique vertices with their component mesh vertices in the same order.
// Throws OpenOstraException naming the file when the name does not end in
// ".vx_brep", or the file cannot be read, is not a model file, is truncated or
// corrupted (checksum), or holds references out of range (components, mesh
// vertices, a component mesh vertex bound twice, a relation the component
// types do not allow, a uuid used twice).
OPENOSTRA_API BRep load_brep(std::string_view path);

// As save_brep and load_brep, with the model's physical groups (those of
// their members the model has); load_brep_model also refuses a group member
// of another dimension than its group.
OPENOSTRA_API std::vector<std::string> save_brep(const BRep& brep, std::string_view path,
                                                 const PhysicalGroups& groups);
OPENOSTRA_API GroupedModel load_brep_model(std::string_view path);

}  // namespace ostra
