#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"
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

// A measure of one polyhedron of a block, written as cell data so that
// ParaView can threshold on it ("scaled_jacobian").
struct PolyhedronMeasure {
    std::string name;
    std::function<double(const SolidMesh<3>& mesh, index_t polyhedron)> value;
};

// As above, with per group (those of their members the model has) an Int32
// cell array "group <label>" (physical_group_label), 1 on the cells of its
// members and 0 elsewhere: a Threshold on it in ParaView shows the group;
// and one Float64 cell array per measure: its value on the cells of the
// blocks, NaN on the cells of corners, lines and surfaces.
OPENOSTRA_API void save_brep_vtu(const BRep& brep, std::string_view path,
                                 const PhysicalGroups& groups,
                                 const std::vector<PolyhedronMeasure>& measures = {});

}  // namespace ostra
