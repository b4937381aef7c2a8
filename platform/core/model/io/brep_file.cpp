#include "platform/core/model/io/brep_file.h"

#include <filesystem>

#include <absl/strings/str_cat.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/io/brep_vtu_output.h"
#include "platform/core/model/io/msh_brep_input.h"
#include "platform/core/model/io/msh_brep_output.h"
#include "platform/core/model/io/native_brep_file.h"

namespace ostra {
namespace {

std::string extension(std::string_view path) {
    return std::filesystem::path{path}.extension().string();
}

[[noreturn]] void throw_unknown_extension(std::string_view path, std::string_view known) {
    throw OpenOstraPlatformException(
        "IO", absl::StrCat("Unknown model file extension '", extension(path), "' in ",
                           absl::string_view{path.data(), path.size()}, " (known: ",
                           absl::string_view{known.data(), known.size()}, ")"));
}

}  // namespace

BRep load_brep_file(std::string_view path) {
    const auto suffix = extension(path);
    if (suffix == ".msh") return import_msh_brep(std::string{path});
    if (suffix == ".vx_brep") return load_brep(path);
    throw_unknown_extension(path, ".msh, .vx_brep");
}

void save_brep_file(const BRep& brep, std::string_view path) {
    const auto suffix = extension(path);
    if (suffix == ".vx_brep") {
        save_brep(brep, path);
    } else if (suffix == ".vtu") {
        save_brep_vtu(brep, path);
    } else if (suffix == ".msh") {
        export_msh_brep(brep, path);
    } else {
        throw_unknown_extension(path, ".msh, .vtu, .vx_brep");
    }
}

}  // namespace ostra
