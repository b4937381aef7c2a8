#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostra {

// The files a command reads and writes, checked before any work so that a
// run that would fail to write, or would write over the input or over one of
// its own outputs, stops at once (InputError naming the path).
struct OutputPaths {
    std::string input;
    // Model outputs: their extension must be one the writers know.
    std::vector<std::string> models;
    // Other outputs (reports, pictures), of any extension.
    std::vector<std::string> others;
    // Where the remesh keeps its snapshots: a folder (made when missing) in
    // which none of the files above may bear a snapshot's name.
    std::optional<std::filesystem::path> snapshots;
};

// Throws InputError when an output's folder is missing or not writable, an
// output is a folder, a model output's extension is not .msh, .vtu or
// .vx_brep, two of the paths (input included) name the same file, the
// snapshot folder is a file, or a snapshot would replace one of the paths.
void check_output_paths(const OutputPaths& paths);

}  // namespace ostra
