#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Writes every component mesh of the model into one VTK XML unstructured
// grid (see save_vtu), corners, then lines, surfaces and blocks, each in model
// order, named "<Type> <name>" ("<Type> <uuid>" for an unnamed component), so
// that the "component" cell data tells the components apart. Throws
// OpenOstraException when the file cannot be written.
OPENOSTRA_API void save_brep_vtu(const BRep& brep, std::string_view path);

// A measure of one polyhedron of a block, written as cell data so that
// ParaView can threshold on it ("scaled_jacobian").
struct PolyhedronMeasure {
    std::string name;
    std::function<double(const SolidMesh<3>& mesh, index_t polyhedron)> value;
};

// As above, with one cell array per measure: its value on the cells of the
// blocks, NaN on the cells of corners, lines and surfaces.
OPENOSTRA_API void save_brep_vtu(const BRep& brep, std::string_view path,
                                 const std::vector<PolyhedronMeasure>& measures);

}  // namespace ostra
