/*
 * Validates a command's paths before any work starts. check_output_paths builds one list with the
 * input first, then the model outputs, then the other outputs. Each output is checked for a
 * writable folder, and model outputs also for a known extension. Each output is then compared,
 * after resolving, with every earlier entry, so a match with index 0 is reported as overwriting
 * the input. The snapshot folder is checked last against the same list.
 */
#include "apps/output_paths.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <unistd.h>

#include "apps/hex_remesh.h"
#include "apps/input_check.h"
#include "brep/hex_dominant_remesh.h"

namespace ostra {
namespace {

namespace fs = std::filesystem;

// Compared with path::extension(), which keeps the leading dot; ".foam" is also the only extension
// an existing folder may carry.
constexpr std::array<std::string_view, 5> model_extensions{".msh", ".vtu", ".vx_brep",
                                                           ".inp", ".foam"};
// An OpenFOAM case is a folder: an existing one gets a new polyMesh.
constexpr std::string_view case_extension{".foam"};

// The path without the separator a folder may end with ("out.foam/").
fs::path without_trailing_separator(const std::string& path) {
    fs::path result{path};
    // A trailing separator leaves an empty filename: "out.foam/" becomes "out.foam", whose
    // extension is ".foam". Only one separator is dropped.
    if (result.filename().empty() && result.has_parent_path())
        result = result.parent_path();
    return result;
}

fs::path resolved(const fs::path& path) {
    std::error_code ignored;
    // weakly_canonical resolves the existing prefix and keeps the missing tail, so outputs that do
    // not exist yet still compare; errors are ignored.
    return fs::weakly_canonical(fs::absolute(path), ignored);
}

void check_writable(const std::string& output) {
    const auto path = without_trailing_separator(output);
    if (path.filename().empty()) {
        throw InputError("the output '" + output + "' names no file");
    }
    // A bare name such as "out.msh" has no parent, so the current folder is the one checked.
    const auto folder = path.has_parent_path() ? path.parent_path() : fs::path{"."};
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) {
        throw InputError("the output '" + output + "': its folder '" + folder.string() +
                         "' does not exist");
    }
    // Both write and search permission on the folder are needed to create or replace a file in it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw InputError("the output '" + output + "': its folder '" + folder.string() +
                         "' is not writable");
    }
    // An existing ".foam" folder passes because it is a case folder that gets a new polyMesh; any
    // other existing folder is refused.
    if (fs::is_directory(path, ignored) && path.extension() != case_extension) {
        throw InputError("the output '" + output + "' is a folder");
    }
}

void check_model_extension(const std::string& output) {
    // A name without an extension yields "", which is not in the list and is reported as the
    // unknown extension ''.
    const auto extension = without_trailing_separator(output).extension().string();
    if (std::find(model_extensions.begin(), model_extensions.end(), extension) ==
        model_extensions.end()) {
        throw InputError("the output '" + output + "' has the unknown extension '" +
                         extension + "' (known: .msh, .vtu, .vx_brep, .inp, .foam)");
    }
}

void check_snapshot_folder(const fs::path& folder,
                           const std::vector<std::string>& files) {
    std::error_code ignored;
    if (fs::exists(folder, ignored) && !fs::is_directory(folder, ignored)) {
        throw InputError("--snapshots '" + folder.string() + "' is a file, not a folder");
    }
    const auto inside = resolved(folder);
    const auto views = snapshot_view_names();
    for (const auto& file : files) {
        const auto path = resolved(file);
        const auto name = path.filename().string();
        // A clash needs both the same resolved folder and a reserved name, so a snapshot-named
        // file elsewhere passes.
        if (path.parent_path() == inside &&
            (std::find(remesh_snapshot_names.begin(), remesh_snapshot_names.end(), name) !=
                 remesh_snapshot_names.end() ||
             std::find(views.begin(), views.end(), name) != views.end())) {
            throw InputError("'" + file + "' would be replaced by the snapshot '" + name +
                             "' in --snapshots '" + folder.string() +
                             "': choose another folder");
        }
    }
    // The folder is made when missing, so permission is tested on its nearest existing ancestor.
    // For example, with /tmp/a/b and /tmp/a both missing, /tmp is tested. The loop stops at the
    // root, whose parent is itself.
    auto existing = inside;
    while (!fs::exists(existing, ignored) && existing.has_parent_path() &&
           existing != existing.parent_path()) {
        existing = existing.parent_path();
    }
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        throw InputError("--snapshots '" + folder.string() + "': '" + existing.string() +
                         "' is not writable");
    }
}

}  // namespace

void check_output_paths(const OutputPaths& paths) {
    std::vector<std::string> files{paths.input};
    files.insert(files.end(), paths.models.begin(), paths.models.end());
    files.insert(files.end(), paths.others.begin(), paths.others.end());
    // Starting at 1 skips the input, which is read rather than written; indices 1 to models.size()
    // are the model outputs.
    for (std::size_t i = 1; i < files.size(); ++i) {
        check_writable(files[i]);
        if (i <= paths.models.size()) check_model_extension(files[i]);
        for (std::size_t j = 0; j < i; ++j) {
            if (resolved(files[i]) != resolved(files[j])) continue;
            throw InputError(j == 0 ? "the output '" + files[i] +
                                          "' is the input: refusing to overwrite it"
                                    : "the outputs '" + files[j] + "' and '" + files[i] +
                                          "' are the same file");
        }
    }
    if (paths.snapshots) check_snapshot_folder(*paths.snapshots, files);
}

}  // namespace ostra
