/*
 * Dispatches model reading and writing on the path's extension to the format-specific readers and
 * writers, and throws for any unknown extension. Trailing slashes are stripped before the
 * extension is taken, so an OpenFOAM case folder given as a directory path still shows its suffix.
 * Saving without groups forwards to save_model_file with empty groups and default options, so
 * every write goes through one dispatch.
 */
#include "platform/core/model/io/brep_file.h"

#include <filesystem>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/io/brep_vtu_input.h"
#include "platform/core/model/io/brep_vtu_output.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/io/msh_brep_output.h"
#include "platform/core/model/io/native_brep_file.h"
#include "platform/core/model/io/openfoam_brep_output.h"

namespace ostra {
namespace {

// A folder output may be named with a trailing separator ("case.foam/").
std::string extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // std::filesystem keeps the leading dot and gives an empty extension when there is no dot.
    // Example: "case.foam//" is stripped to "case.foam" and gives ".foam". A lone "/" is kept,
    // since size must exceed one.
    return std::filesystem::path{path}.extension().string();
}

// Being [[noreturn]], this lets the loaders end on this call without a return statement.
[[noreturn]] void throw_unknown_extension(std::string_view path, std::string_view known) {
    throw OpenOstraPlatformException(
        "IO", absl::StrCat("Unknown model file extension '", extension(path), "' in ",
                           absl::string_view{path.data(), path.size()}, " (known: ",
                           absl::string_view{known.data(), known.size()}, ")"));
}

}  // namespace

BRep load_brep_file(std::string_view path) {
    // The comparison is exact and case-sensitive, so ".MSH" is reported as unknown.
    const auto suffix = extension(path);
    if (suffix == ".msh") return import_msh_brep(std::string{path});
    if (suffix == ".vx_brep") return load_brep(path);
    throw_unknown_extension(path, ".msh, .vx_brep");
}

GroupedModel load_model_file(std::string_view path) {
    const auto suffix = extension(path);
    if (suffix == ".msh") return import_msh_model(std::string{path});
    if (suffix == ".vx_brep") return load_brep_model(path);
    // ".vtu" can be read only as a grouped model; load_brep_file rejects it.
    if (suffix == ".vtu") return load_brep_vtu(path);
    throw_unknown_extension(path, ".msh, .vx_brep, .vtu");
}

void save_brep_file(const BRep& brep, std::string_view path) {
    save_brep_file(brep, path, ModelFileOptions{});
}

void save_brep_file(const BRep& brep, std::string_view path,
                    const ModelFileOptions& options) {
    // {} passes an empty PhysicalGroups, so the writers output no groups.
    save_model_file(brep, {}, path, options);
}

void save_model_file(const BRep& brep, const PhysicalGroups& groups,
                     std::string_view path, const ModelFileOptions& options) {
    const auto suffix = extension(path);
    if (suffix == ".vx_brep") {
        save_brep(brep, path, groups);
    } else if (suffix == ".vtu") {
        save_brep_vtu(brep, path, groups, options.vtu_cell_measures);
    } else if (suffix == ".msh") {
        export_msh_brep(brep, path, groups);
    } else if (suffix == ".inp") {
        export_inp_brep(brep, path, options.inp, groups);
    } else if (suffix == ".foam") {
        export_openfoam_brep(brep, path, groups);
    } else {
        // The message lists every extension handled above, so it must change along with this
        // chain.
        throw_unknown_extension(path, ".msh, .vtu, .vx_brep, .inp, .foam");
    }
}

}  // namespace ostra
