#pragma once

#include <string>
#include <string_view>

#include "brep/remesh_input_check.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/brep.h"
#include "platform/core/model/physical_groups.h"

namespace ostra {

// Input a command refuses before doing any work (a file it cannot read, a
// model or a size the library refuses, an output it could not write): its
// message names the file and, one per line, each component and what is
// wrong with it.
class InputError : public OpenOstraException {
public:
    explicit InputError(const std::string& message);
    ~InputError() override;
};

// The library's checks (check_remesh_model) of the model read from `name`,
// with InputError naming the file, listing every problem and, for those
// the tool's --no-check skips, saying so.
void check_computing_input(const BRep& brep, std::string_view name,
                           const RemeshInputCheckOptions& options);

// Reads the model at `path` (.msh, .vx_brep, .vtu) with its physical groups,
// or meshes CAD (mesh_cad_file) with edges of about `cad_size` (0: gmsh's
// choice); InputError naming the file when it cannot.
GroupedModel load_input(const std::string& path, double cad_size = 0);

// Reads the model at `path` and checks it as above: the one entry point of
// the computing commands for their input model.
GroupedModel load_computing_input(const std::string& path,
                                  const RemeshInputCheckOptions& options,
                                  double cad_size);

// The target edge length written `text` on a command line: throws InputError
// unless it is a finite positive number.
double parse_target_size(const std::string& text);

// The library's check_remesh_size, as InputError.
void check_target_size(const BRep& brep, double size,
                       const RemeshInputCheckOptions& options);

}  // namespace ostra
