/*
 * Turns a CAD file into a tetrahedral model by running gmsh through the Python script cad.py in a
 * child process. The script writes a .msh mesh, a log and a tab-separated names file into a
 * scratch folder. The mesh is read back, and its components are renamed from the names file. The
 * scratch folder lives for the whole of mesh_cad_file, so the files exist until the model is read.
 * Every failure becomes an InputError, carrying the mesher's last log line when it wrote one.
 */
#include "apps/cad_input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <absl/strings/str_cat.h>

#include "apps/input_check.h"
#include "brep/scratch_directory.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/io/msh_brep_input.h"

namespace ostra {
namespace {

constexpr const char* python = "/usr/bin/python3";
constexpr const char* missing_gmsh =
    "gmsh's Python module is missing: install the Debian package python3-gmsh "
    "(apt-get install python3-gmsh)";

// cad.py sits in share/ostra-hybrid beside the bin folder of the tool, in the
// build tree as in an installation.
std::filesystem::path mesher_script() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Two parent_path calls climb from the executable's bin folder to its prefix:
    // /opt/x/bin/ostra-hybrid gives /opt/x/share/ostra-hybrid/cad.py.
    const auto script =
        executable.parent_path().parent_path() / "share" / "ostra-hybrid" / "cad.py";
    // A failed read_symlink leaves error set, so it is reported as a missing script too.
    if (error || !std::filesystem::exists(script, error)) {
        throw InputError(absl::StrCat("the CAD mesher ", script.string(),
                                      " is missing: reinstall ostra-hybrid"));
    }
    return script;
}

// The last line the mesher wrote that is not empty: its own message, after
// what OpenCASCADE printed on the way.
std::string last_line(const std::filesystem::path& log) {
    std::ifstream in{log};
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        // Lines holding only spaces, tabs or carriage returns are skipped. A log that cannot be
        // read gives an empty string, which the caller replaces with its own message.
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    }
    return last;
}

// Runs the command without a shell, its output into `log`; its exit status,
// or -1 when it could not be started.
int run(const std::vector<std::string>& command, const std::filesystem::path& log) {
    std::vector<char*> arguments;
    for (const auto& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    const auto parent = ::getpid();
    const auto child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // gmsh ends with the tool however the tool ends: a signal's handler
        // removes the scratch folder and ends the process without waiting.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may die between fork and prctl. The child is then already reparented and
        // would never get the death signal, so it exits at once.
        if (::getppid() != parent) ::_exit(127);
        // If the log cannot be opened, the child keeps the tool's own output streams.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error gives -1.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal reports -1, the same as one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each component after the CAD entity it was meshed from: the CAD's name
// when it has one, else "surface 12" from its OpenCASCADE tag.
void name_components(BRep& brep, const std::filesystem::path& names) {
    std::ifstream in{names};
    BRepBuilder builder{brep};
    std::string line;
    while (std::getline(in, line)) {
        const auto first_tab = line.find('\t');
        // Each line is expected as dimension, tab, tag, tab, label: "2\t12\tsurface 12" names the
        // surface with tag 12. Lines lacking either tab are skipped.
        const auto second_tab = line.find('\t', first_tab + 1);
        if (first_tab == std::string::npos || second_tab == std::string::npos) continue;
        const int dimension = std::stoi(line.substr(0, first_tab));
        const int tag = std::stoi(line.substr(first_tab + 1, second_tab - first_tab - 1));
        if (dimension < 0 || dimension > 3) continue;
        const auto id = msh_entity_uuid(dimension, tag);
        const auto label = line.substr(second_tab + 1);
        // Scans every component of the dimension's kind. A label whose id matches none of them
        // changes nothing.
        const auto name = [&](const auto& components, const ComponentType& type) {
            for (const auto& component : components) {
                if (component.id() == id) builder.set_component_name({type, id}, label);
            }
        };
        switch (dimension) {
            case 0:
                name(brep.corners(), ComponentType::corner());
                break;
            case 1:
                name(brep.lines(), ComponentType::line());
                break;
            case 2:
                name(brep.surfaces(), ComponentType::surface());
                break;
            default:
                name(brep.blocks(), ComponentType::block());
                break;
        }
    }
}

}  // namespace

bool is_cad_file(std::string_view path) {
    // The extension is compared lowercased, so "part.STEP" counts as CAD. A path without an
    // extension matches none.
    auto extension = std::filesystem::path{path}.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> known{".step", ".stp", ".iges", ".igs",
                                                    ".brep"};
    return std::find(known.begin(), known.end(), extension) != known.end();
}

GroupedModel mesh_cad_file(const std::string& path, double size) {
    std::error_code error;
    // The input path is checked first, so a wrong path is reported before a missing python3 or
    // script.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw InputError(absl::StrCat(path, ": cannot open the file"));
    }
    if (!std::filesystem::exists(python, error)) {
        throw InputError(absl::StrCat("cannot mesh ", path, ": ", python, " is missing; ",
                                      missing_gmsh));
    }
    const auto script = mesher_script();
    const auto input = std::filesystem::absolute(path).string();
    const ScratchDirectory scratch;
    const auto mesh = scratch.path() / "cad.msh";
    const auto log = scratch.path() / "cad.log";
    const auto names = scratch.path() / "cad.names";
    std::ostringstream size_text;
    // Seventeen significant digits write any double so that it reads back unchanged, e.g. 0.1 as
    // 0.10000000000000001.
    size_text.precision(17);
    size_text << size;
    const int status = run({std::string{python}, script.string(), input, size_text.str(),
                            mesh.string(), names.string()},
                           log);
    if (status != 0) {
        const auto message = last_line(log);
        // When the log holds no message, the status goes into the text instead. A status of -1
        // means the process could not be started or waited for, or was ended by a signal.
        throw InputError(message.empty()
                             ? absl::StrCat(path, ": gmsh could not mesh the file (",
                                            python, " ended with status ", status, ")")
                             : message);
    }
    try {
        auto model = import_msh_model(mesh.string());
        name_components(model.brep, names);
        return model;
    } catch (const OpenOstraException& failure) {
        throw InputError(
            absl::StrCat(path, ": the mesh gmsh made cannot be read: ", failure.what()));
    }
}

}  // namespace ostra
