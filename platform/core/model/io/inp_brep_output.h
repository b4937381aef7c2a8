#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Writes the model's blocks as an Abaqus-style input file (.inp), the mesh
// part of what Abaqus and CalculiX read:
//  - *NODE: the points of solver_mesh, numbered from 1 (node set NALL),
//    coordinates in their shortest exact form, or with 13 significant digits
//    where that would pass the 20 characters CalculiX reads of a number;
//  - *ELEMENT blocks per block, in model order, and in each by type:
//    tetrahedra (C3D4), prisms (C3D6), hexahedra (C3D8), then pyramids as
//    degenerate bricks (C3D8 with the apex repeated four times, which these
//    solvers accept); elements numbered from 1 in the order written; the
//    local numbering is the solvers' (the same as ours for these cells);
//  - per block an element set named after it (solver_names, "block_<n>" for
//    an unnamed one), and EALL with every element;
//  - per surface holding cell faces: a node set of its points and an element
//    face surface (*SURFACE, TYPE=ELEMENT: element, face label S1 ... S6),
//    both named after the surface ("surface_<n>" for an unnamed one); a
//    surface between two blocks lists the faces of the elements on both sides.
// The file appears at `path` only once complete (temporary file and
// rename). Throws OpenOstraException when the file cannot be written.
OPENOSTRA_API void export_inp_brep(const BRep& brep, std::string_view path);

// The element formulation of the hexahedra.
enum class InpHexahedron : std::uint8_t {
    // C3D8: full integration, which locks in bending (a cantilever three
    // bricks thick comes out about 6% too stiff).
    full_integration,
    // C3D8I: incompatible modes, which bend as they should (the same
    // cantilever within 1% of beam theory). Pyramids stay C3D8: the modes of
    // a collapsed brick mean nothing.
    incompatible_modes,
};

// By default as export_inp_brep without options; best(): the settings that
// give the most accurate stresses.
struct InpOptions {
    InpHexahedron hexahedra{InpHexahedron::full_integration};

    static InpOptions best() { return {InpHexahedron::incompatible_modes}; }
};

OPENOSTRA_API void export_inp_brep(const BRep& brep, std::string_view path,
                                   const InpOptions& options);

// As above, and after the surfaces, per group (those of their members the
// model has), named after it (physical_group_label made a solver name,
// "_2"... where it meets a block's or surface's name): for a block group an
// element set of its blocks' elements; for a surface group a node set and an
// element face surface of its surfaces' faces. Groups of lines and corners
// are left out (nothing in the file refers to them).
OPENOSTRA_API void export_inp_brep(const BRep& brep, std::string_view path,
                                   const InpOptions& options,
                                   const PhysicalGroups& groups);

}  // namespace ostra
