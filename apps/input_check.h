#pragma once

#include <string>
#include <string_view>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/brep.h"

namespace ostra {

// Input a computing command refuses before doing any work: its message names
// the file and, one per line, each component and what is wrong with it.
class InputError : public OpenOstraException {
public:
    explicit InputError(const std::string& message);
    ~InputError() override;
};

struct InputCheckOptions {
    // Off, the topology check is skipped and the computation runs at the
    // caller's own risk on inverted or flat elements, surfaces that are not
    // made of block facets, empty components and the like.
    bool check_topology{true};
    // The most elements a target size may ask for: far more than memory
    // holds, while a size tiny for its model (or a model stretched by a wild
    // coordinate) would otherwise run for hours before failing.
    double max_elements{1e8};
};

// Checks that the model read from `name` is one the computing commands
// (elements, tet-remesh, remesh) can work on, and throws InputError listing
// every problem otherwise:
//  - it has a block, and every block is meshed with tetrahedra only;
//  - every vertex coordinate is finite and below 1e100 in magnitude, so that
//    lengths, areas and volumes computed from them stay finite;
//  - unless `options` turn it off, check_brep_topology finds no problem.
void check_computing_input(const BRep& brep, std::string_view name,
                           const InputCheckOptions& options);

// Reads the model at `path` (.msh or .vx_brep) and checks it as above: the
// one entry point of the computing commands for their input model.
BRep load_computing_input(const std::string& path, const InputCheckOptions& options);

// The target edge length written `text` on a command line: throws InputError
// unless it is a finite positive number.
double parse_target_size(const std::string& text);

// Throws InputError when cells of edge `size` filling the blocks of `brep`
// (their volume over the size cubed) would number more than
// options.max_elements.
void check_target_size(const BRep& brep, double size, const InputCheckOptions& options);

}  // namespace ostra
