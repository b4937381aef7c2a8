// ostra-hybrid: the command-line tool of the hex-dominant remesher.
//
// Exit codes: 0 success; 1 the model has topology problems (info); 2 bad
// usage or bad input (missing or malformed file, unknown format, a model or
// size the library refuses, an output that could not be written), with a
// message naming the file and what is wrong; 3 internal failure (the
// computation failed, or its result failed the check before writing:
// nothing is written then).
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tbb/global_control.h>

#include "analysis/mesh_quality.h"
#include "analysis/output_check.h"
#include "analysis/quality_json.h"
#include "analysis/quality_picture.h"
#include "analysis/quality_text.h"
#include "apps/hex_elements.h"
#include "apps/hex_remesh.h"
#include "apps/input_check.h"
#include "apps/model_summary.h"
#include "apps/output_paths.h"
#include "apps/tet_remesh.h"
#include "brep/hex_dominant_remesh.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/removal_on_signal.h"
#include "platform/core/basic/timer.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/open_ostra_model_library.h"

namespace {

constexpr int exit_problems = 1;
constexpr int exit_bad_input = 2;
constexpr int exit_internal_failure = 3;

struct UsageError {
    std::string message;
};

// A result that fails the check before writing: a fault of the computation,
// not of the input.
struct UnusableResult {
    std::string message;
};

void check_result(const ostra::BRep& result, ostra::OutputKind kind) {
    const auto problems = ostra::find_output_problems(result, kind);
    if (problems.empty()) return;
    std::string message = "the result is not usable, nothing is written:";
    for (const auto& problem : problems) message += "\n  " + problem;
    throw UnusableResult{message};
}

struct Command {
    std::string name;
    std::string arguments;
    std::string help;
    // -1: the command checks its own arguments.
    int nb_arguments;
    std::function<int(const std::vector<std::string>&)> run;
};

// What --partial-cover asks of info; set once by run().
ostra::TopologyCheckOptions topology_options;

int info(const std::vector<std::string>& arguments) {
    const ostra::Timer timer;
    const auto [brep, groups] = ostra::load_input(arguments[0]);
    std::cout << "Model: " << arguments[0] << " (read in " << timer.duration() << ")\n";
    ostra::write_model_summary(brep, std::cout);
    ostra::write_group_summary(groups, std::cout);
    const auto problems = ostra::check_brep_topology(brep, topology_options);
    if (problems.empty()) {
        std::cout << "Topology check: no problem found\n";
        return 0;
    }
    std::cout << "Topology check: " << problems.size() << " problems\n";
    for (const auto& problem : problems) std::cout << "  " << problem << '\n';
    return exit_problems;
}

// How outputs are written; set once by run() before the command starts.
ostra::ModelFileOptions file_options{ostra::ModelFileOptions::best()};

int convert(const std::vector<std::string>& arguments) {
    const auto& input = arguments[0];
    const auto& output = arguments[1];
    ostra::check_output_paths({input, {output}, {}, {}});
    const ostra::Timer timer;
    const auto [brep, groups] = ostra::load_input(input);
    ostra::save_model_file(brep, groups, output, file_options);
    std::cout << "Wrote " << output << " (" << brep.nb_blocks() << " blocks, "
              << brep.nb_unique_vertices() << " unique vertices) in " << timer.duration()
              << '\n';
    return 0;
}

// What the options before or after the command ask of the computing commands;
// set once by run() before the command starts.
ostra::RemeshInputCheckOptions input_check_options;
ostra::internal::ElementOptions element_options{ostra::internal::ElementOptions::best()};

// MODEL SIZE OUTPUT of a computing command: the model, checked, and its
// target size, once the outputs are known to be writable. CAD is meshed at
// the target size.
std::pair<ostra::GroupedModel, double> computing_input(
    const std::vector<std::string>& arguments, const ostra::OutputPaths& outputs) {
    const auto size = ostra::parse_target_size(arguments[1]);
    ostra::check_output_paths(outputs);
    auto model = ostra::load_computing_input(arguments[0], input_check_options, size);
    ostra::check_target_size(model.brep, size, input_check_options);
    return {std::move(model), size};
}

int elements(const std::vector<std::string>& arguments) {
    const auto& output = arguments[2];
    auto [model, size] = computing_input(arguments, {arguments[0], {output}, {}, {}});
    const auto elements =
        ostra::compute_hex_elements(model.brep, size, element_options, std::cout);
    check_result(elements.brep, ostra::OutputKind::partial_cover);
    ostra::save_model_file(elements.brep, ostra::element_model_groups(model.groups, elements),
                           output, file_options);
    std::cout << "Wrote " << output << '\n';
    return 0;
}

int tet_remesh(const std::vector<std::string>& arguments) {
    const auto& output = arguments[2];
    auto [model, size] = computing_input(arguments, {arguments[0], {output}, {}, {}});
    auto& brep = model.brep;
    ostra::tet_remesh(brep, size, std::cout);
    check_result(brep, ostra::OutputKind::mesh);
    ostra::save_model_file(brep, model.groups, output, file_options);
    std::cout << "Wrote " << output << '\n';
    return 0;
}

// What the remesh command's options ask; set once by run().
ostra::HexRemeshOptions remesh_options{
    .remesh = ostra::RemeshOptions::best(), .following_attribute = {}, .snapshots = {}};
std::optional<std::string> remesh_report;

int remesh(const std::vector<std::string>& arguments) {
    const auto& output = arguments[2];
    ostra::OutputPaths outputs{arguments[0], {output}, {}, remesh_options.snapshots};
    if (remesh_report) outputs.others.push_back(*remesh_report);
    auto [model, size] = computing_input(arguments, outputs);
    auto& brep = model.brep;
    auto options = remesh_options;
    // Checked above with messages that name the file: the library need not
    // run the topology check again.
    if (options.remesh.check_input) {
        options.remesh.check_input = ostra::RemeshInputCheckOptions{
            .check_topology = false,
            .max_elements = std::numeric_limits<double>::infinity()};
    }
    ostra::hex_remesh(brep, size, options, std::cout);
    const auto report = ostra::mesh_quality(brep);
    ostra::write_quality_text(report, std::cout);
    // The library checks its result itself unless told to compute exactly as
    // specified.
    if (!remesh_options.remesh.check_output) check_result(brep, ostra::OutputKind::mesh);
    ostra::save_model_file(brep, model.groups, output, file_options);
    std::cout << "Wrote " << output << '\n';
    if (remesh_report) {
        ostra::save_quality_json(report, *remesh_report);
        std::cout << "Wrote " << *remesh_report << '\n';
    }
    return 0;
}

// MODEL [--json FILE] [--png FILE]
int quality(const std::vector<std::string>& arguments) {
    const UsageError usage{
        "usage: ostra-hybrid quality MODEL [--json FILE] [--png FILE]"};
    if (arguments.empty() || arguments.size() % 2 == 0) throw usage;
    const auto& input = arguments[0];
    std::string json;
    std::string png;
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        auto& output = arguments[i] == "--json"  ? json
                       : arguments[i] == "--png" ? png
                                                 : json;
        if ((arguments[i] != "--json" && arguments[i] != "--png") || !output.empty())
            throw usage;
        output = arguments[i + 1];
    }
    ostra::OutputPaths outputs{input, {}, {}, {}};
    for (const auto* output : {&json, &png}) {
        if (!output->empty()) outputs.others.push_back(*output);
    }
    ostra::check_output_paths(outputs);
    const auto model = std::move(ostra::load_input(input).brep);
    const auto report = ostra::mesh_quality(model);
    ostra::write_quality_text(report, std::cout);
    if (!json.empty()) {
        ostra::save_quality_json(report, json);
        std::cout << "Wrote " << json << '\n';
    }
    if (!png.empty()) {
        ostra::draw_quality_png(model, report, png);
        std::cout << "Wrote " << png << '\n';
    }
    return 0;
}

int version(const std::vector<std::string>&) {
    std::cout << "ostra-hybrid 0.1.0\n";
    return 0;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {"info", "MODEL",
         "Summary of a model and its physical groups, and a check of its topology; "
         "--partial-cover for an element model, whose hexahedra cover part of its "
         "input (empty components, open blocks and surfaces pass)",
         1, info},
        {"convert", "INPUT OUTPUT",
         "Convert a model, with its physical groups: to .vx_brep, .msh, .vtu (ParaView), "
         ".inp (Abaqus, CalculiX) or an OpenFOAM case folder named *.foam",
         2, convert},
        {"elements", "MODEL SIZE OUTPUT",
         "Hexahedral element model of a tetrahedral model for a target size: frame "
         "field, "
         "parameterization, extraction; written as .vtu, .vx_brep, .msh, .inp or *.foam",
         3, elements},
        {"quality", "MODEL [--json FILE] [--png FILE]",
         "Mesh quality: elements by type, hexahedra's share, scaled Jacobians, "
         "tetrahedron "
         "quality, inverted elements, conformity; as JSON, and as a picture of a cut and "
         "the "
         "histograms",
         -1, quality},
        {"tet-remesh", "MODEL SIZE OUTPUT",
         "Isotropic tetrahedral remesh of every corner, line, surface and block at a "
         "target "
         "size; reports element counts, edge lengths and quality",
         3, tet_remesh},
        {"remesh",
         "MODEL SIZE OUTPUT [--following-attribute NAME] [--snapshots DIR] [--report "
         "FILE]",
         "Hex-dominant remesh of a tetrahedral model for a target size, written as .vtu, "
         ".vx_brep, .msh, .inp (Abaqus, CalculiX) or an OpenFOAM case *.foam; the "
         "hexahedra follow the gradient of a vertex attribute on "
         "request; --snapshots keeps the library's snapshot files in DIR; --report "
         "writes "
         "the quality report as JSON",
         3, remesh},
        {"version", "", "Print the version", 0, version},
    };
    return all;
}

void print_usage(std::ostream& out) {
    out << "Usage: ostra-hybrid [--verbose | --quiet] [--no-check] [--threads N] COMMAND "
           "[ARGUMENTS]\n\n"
           "MODEL: a model file (.msh 4.1, .vx_brep, .vtu as written here) or CAD\n"
           "(.step, .stp, .iges, .igs, .brep; coordinates in millimetres), meshed\n"
           "with tetrahedra by gmsh (Debian package python3-gmsh) at SIZE where the\n"
           "command has one, at gmsh's own size otherwise.\n\n"
           "--verbose shows the library's progress lines; --quiet hides the progress.\n"
           "--threads N runs the parallel loops on at most N threads (the results are\n"
           "the same on any number).\n"
           "--partial-cover makes info check an element model (empty components, open\n"
           "blocks and surfaces pass).\n"
           "--specified computes exactly as the library's functions without options, "
           "instead of\n"
           "the tool's best settings (elements, remesh), and writes the hexahedra\n"
           "of .inp files as C3D8 instead of C3D8I (incompatible modes, which bend "
           "right).\n"
           "--no-check skips the checks the computing commands run on their input "
           "(inverted\n"
           "or flat elements, surfaces that are not block facets, a size giving more "
           "than\n"
           "1e8 elements, ...): at your own risk.\n\nCommands:\n";
    for (const auto& command : commands()) {
        out << "  " << command.name << ' ' << command.arguments << "\n      "
            << command.help << '\n';
    }
}

// Removes `option` and the value after it from `words`, wherever they are;
// returns the value.
std::optional<std::string> take_option(std::vector<std::string>& words,
                                       std::string_view option) {
    const auto found = std::find(words.begin(), words.end(), option);
    if (found == words.end()) return std::nullopt;
    if (found + 1 == words.end())
        throw UsageError{std::string{option} + " needs a value"};
    std::string value = *(found + 1);
    words.erase(found, found + 2);
    return value;
}

// A positive whole number of threads.
std::size_t thread_count(const std::string& value) {
    std::size_t end = 0;
    long count = 0;
    try {
        count = std::stol(value, &end);
    } catch (const std::exception&) {
        end = 0;
    }
    if (end != value.size() || count < 1) {
        throw UsageError{"--threads needs a positive whole number, not '" + value + "'"};
    }
    return static_cast<std::size_t>(count);
}

// Removes `flag` from `words`, wherever it is; returns whether it was there.
bool take_flag(std::vector<std::string>& words, std::string_view flag) {
    const auto found = std::find(words.begin(), words.end(), flag);
    if (found == words.end()) return false;
    words.erase(found);
    return true;
}

int run(std::vector<std::string> words) {
    // --verbose anywhere: the library's progress lines (trace level) too.
    if (take_flag(words, "--verbose"))
        ostra::Logger::set_level(ostra::Logger::Level::trace);
    // --no-check anywhere: the computing commands skip their input's topology check.
    if (take_flag(words, "--no-check")) {
        input_check_options.check_topology = false;
        input_check_options.max_elements = std::numeric_limits<double>::infinity();
    }
    // --quiet anywhere: no progress lines, only warnings and errors.
    if (take_flag(words, "--quiet")) ostra::Logger::set_level(ostra::Logger::Level::warn);
    // --partial-cover anywhere: info checks an element model, which covers
    // part of its input.
    if (take_flag(words, "--partial-cover")) {
        topology_options = ostra::TopologyCheckOptions::partial_cover();
    }
    if (take_flag(words, "--specified")) {
        element_options = ostra::internal::ElementOptions{};
        remesh_options.remesh = ostra::RemeshOptions{};
        file_options = ostra::ModelFileOptions{};
    }
    remesh_options.following_attribute = take_option(words, "--following-attribute");
    if (const auto snapshots = take_option(words, "--snapshots")) {
        remesh_options.snapshots = *snapshots;
    }
    remesh_report = take_option(words, "--report");
    std::optional<tbb::global_control> thread_limit;
    if (const auto threads = take_option(words, "--threads")) {
        thread_limit.emplace(tbb::global_control::max_allowed_parallelism,
                             thread_count(*threads));
    }
    if (words.empty() || words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
        print_usage(std::cout);
        return words.empty() ? exit_bad_input : 0;
    }
    for (const auto& command : commands()) {
        if (command.name != words[0]) continue;
        const std::vector<std::string> arguments(words.begin() + 1, words.end());
        if (command.nb_arguments >= 0 &&
            static_cast<int>(arguments.size()) != command.nb_arguments) {
            throw UsageError{"usage: ostra-hybrid " + command.name + " " +
                             command.arguments};
        }
        return command.run(arguments);
    }
    throw UsageError{"unknown command '" + words[0] + "' (see 'ostra-hybrid help')"};
}

}  // namespace

int main(int argc, char** argv) {
    // A run stopped by a signal leaves no scratch folder and no partial file.
    ostra::install_removal_on_signal();
    try {
        ostra::OpenOstraModelLibrary::initialize();
        return run({argv + 1, argv + argc});
    } catch (const UsageError& error) {
        std::cerr << "ostra-hybrid: " << error.message << '\n';
        return exit_bad_input;
    } catch (const ostra::InputError& error) {
        std::cerr << "ostra-hybrid: error: " << error.what() << '\n';
        return exit_bad_input;
    } catch (const ostra::RemeshInputError& error) {
        std::cerr << "ostra-hybrid: error: " << error.what()
                  << (error.skippable() ? " (--no-check goes on regardless)" : "")
                  << '\n';
        return exit_bad_input;
    } catch (const UnusableResult& error) {
        std::cerr << "ostra-hybrid: internal failure: " << error.message << '\n';
        return exit_internal_failure;
    } catch (const std::exception& error) {
        std::cerr << "ostra-hybrid: internal failure: " << error.what() << '\n';
        return exit_internal_failure;
    }
}
