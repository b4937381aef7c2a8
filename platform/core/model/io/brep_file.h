#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/basic/export.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/io/brep_vtu_output.h"
#include "platform/core/model/io/inp_brep_output.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Model files by their extension, for the command-line tool and scripts.

// Reads a model: ".msh" through import_msh_brep, ".vx_brep" through
// load_brep. Throws OpenOstraException "Unknown model file extension '<ext>'
// in <path> (known: .msh, .vx_brep)" for any other extension, and what the
// reader throws.
OPENOSTRA_API BRep load_brep_file(std::string_view path);

// Writes a model: ".vx_brep" through save_brep, ".vtu" through save_brep_vtu,
// ".msh" through export_msh_brep, ".inp" through export_inp_brep (its
// specified hexahedra, C3D8), and a
// folder named "*.foam" (a trailing '/' allowed) as an OpenFOAM case through
// export_openfoam_brep. Throws OpenOstraException "Unknown model file
// extension '<ext>' in <path> (known: .msh, .vtu, .vx_brep, .inp, .foam)" for
// any other extension, and what the writer throws.
OPENOSTRA_API void save_brep_file(const BRep& brep, std::string_view path);

// What the writers that have options are given; by default as
// save_brep_file without options, best() their best settings.
struct ModelFileOptions {
    InpOptions inp;
    // Written as cell data of ".vtu" files (see save_brep_vtu); the measures
    // live with the programs that compute them, so best() has none.
    std::vector<PolyhedronMeasure> vtu_cell_measures;

    static ModelFileOptions best() { return {InpOptions::best(), {}}; }
};

OPENOSTRA_API void save_brep_file(const BRep& brep, std::string_view path,
                                  const ModelFileOptions& options);

// As load_brep_file, with the physical groups the file carries (.msh,
// .vx_brep and .vtu carry them), and also reading ".vtu" (load_brep_vtu).
OPENOSTRA_API GroupedModel load_model_file(std::string_view path);

// As save_brep_file with options, with the groups in every format: MSH
// physical groups, .vx_brep groups, VTU cell arrays, OpenFOAM patches and
// cell zones, .inp sets and surfaces.
OPENOSTRA_API void save_model_file(const BRep& brep, const PhysicalGroups& groups,
                                   std::string_view path, const ModelFileOptions& options);

}  // namespace ostra
