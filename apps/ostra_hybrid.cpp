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

#include "analysis/figure_text.h"
#include "analysis/mesh_quality.h"
#include "analysis/output_check.h"
#include "analysis/polyhedron_measures.h"
#include "analysis/quality_json.h"
#include "analysis/quality_picture.h"
#include "analysis/quality_text.h"
#include "apps/command_line.h"
#include "apps/hex_elements.h"
#include "apps/hex_remesh.h"
#include "apps/input_check.h"
#include "apps/model_summary.h"
#include "apps/output_paths.h"
#include "apps/phase_display.h"
#include "apps/tet_remesh.h"
#include "brep/hex_dominant_remesh.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/removal_on_signal.h"
#include "platform/core/basic/timer.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/open_ostra_model_library.h"

namespace {

// Returned by info when the topology check finds problems; run and main's handlers return the
// other two.
constexpr int exit_problems = 1;
constexpr int exit_bad_input = 2;
constexpr int exit_internal_failure = 3;

// A result that fails the check before writing: a fault of the computation,
// not of the input.
struct UnusableResult {
    // The problem list, already formatted by check_result; main prints it after "internal
    // failure:" and returns exit_internal_failure. It does not derive from std::exception, so main
    // catches it in a clause of its own.
    std::string message;
};

// Returns quietly when find_output_problems reports nothing; otherwise puts each problem on its
// own indented line and throws before the caller's save_model_file, so nothing is written.
void check_result(const ostra::BRep& result, ostra::OutputKind kind) {
    const auto problems = ostra::find_output_problems(result, kind);
    if (problems.empty()) return;
    std::string message = "the result is not usable, nothing is written:";
    for (const auto& problem : problems) message += "\n  " + problem;
    throw UnusableResult{message};
}

// What the options of the command line ask; set once by run() before the
// command starts.
struct Settings {
    // Default topology options for info; --partial-cover puts partial_cover() in their place.
    ostra::TopologyCheckOptions topology;
    // Starts at the tool's best file options; --specified resets them to the default-constructed
    // ones, and otherwise apply_options adds the VTU quality measures.
    ostra::ModelFileOptions files{ostra::ModelFileOptions::best()};
    // The checks the computing commands run on their input; --no-check turns off the topology
    // check and lifts the element bound to infinity.
    ostra::RemeshInputCheckOptions input_check;
    ostra::internal::ElementOptions elements{ostra::internal::ElementOptions::best()};
    // apply_options fills following_attribute and snapshots from the command line.
    ostra::HexRemeshOptions remesh{.remesh = ostra::RemeshOptions::best(),
                                   .following_attribute = {},
                                   .snapshots = {}};
    // The quality report as JSON, and its picture, of what a command made
    // (or, for quality, read).
    std::optional<std::string> report;
    std::optional<std::string> picture;
};
// Shared by every command: apply_options writes it only after the command and its argument count
// are accepted, and the command reads it after that, so run must keep that order.
Settings settings;

struct Command {
    std::string name;
    std::string arguments;
    std::string help;
    // The exact number of words required after the command name; run rejects any other count with
    // the usage line.
    int nb_arguments;
    // The options it takes besides those every command takes.
    std::vector<std::string_view> options;
    // Called with the words after the command name; its return value becomes the exit code.
    std::function<int(const std::vector<std::string>&)> run;
};

// The report and picture files asked for, as outputs to check beforehand.
std::vector<std::string> report_paths() {
    // The report path comes first, then the picture path; options that were not given add nothing.
    std::vector<std::string> paths;
    for (const auto* path : {&settings.report, &settings.picture}) {
        if (*path) paths.push_back(**path);
    }
    return paths;
}

// Writes the report and the picture asked for of `model`.
void write_reports(const ostra::BRep& model, const ostra::MeshQualityReport& report) {
    // Writes only what was asked for, and announces each file after it is written.
    if (settings.report) {
        ostra::save_quality_json(report, *settings.report);
        std::cout << "Wrote " << *settings.report << '\n';
    }
    if (settings.picture) {
        ostra::draw_quality_png(model, report, *settings.picture);
        std::cout << "Wrote " << *settings.picture << '\n';
    }
}

int info(const std::vector<std::string>& arguments) {
    // The timer starts just before loading, so the time shown covers the reading only.
    const ostra::Timer timer;
    const auto [brep, groups] = ostra::load_input(arguments[0]);
    std::cout << "Model: " << arguments[0] << " (read in "
              << ostra::seconds_text(timer.elapsed_seconds()) << ")\n";
    // The labels are computed once and used both for the block names in the summary and to rewrite
    // the uuids in the topology messages.
    const auto labels = ostra::gmsh_labels(brep);
    ostra::write_model_summary(brep, labels, std::cout);
    ostra::write_group_summary(groups, std::cout);
    const auto problems = ostra::with_gmsh_labels(
        labels, ostra::check_brep_topology(brep, settings.topology));
    if (problems.empty()) {
        std::cout << "Topology check: no problem found\n";
        return 0;
    }
    std::cout << "Topology check: " << problems.size() << " problems\n";
    for (const auto& problem : problems) std::cout << "  " << problem << '\n';
    // Not an exception: the summary is already printed and the model was read; the exit code alone
    // signals the problems.
    return exit_problems;
}

int convert(const std::vector<std::string>& arguments) {
    const auto& input = arguments[0];
    const auto& output = arguments[1];
    // The output path is checked before the input is read, so an output that cannot be written
    // fails without the cost of loading.
    ostra::check_output_paths({input, {output}, {}, {}});
    const ostra::Timer timer;
    const auto [brep, groups] = ostra::load_input(input);
    ostra::save_model_file(brep, groups, output, settings.files);
    std::cout << "Wrote " << output << " (" << brep.nb_blocks() << " blocks, "
              << brep.nb_unique_vertices() << " unique vertices) in "
              << ostra::seconds_text(timer.elapsed_seconds()) << '\n';
    return 0;
}

// MODEL SIZE OUTPUT of a computing command: the model, checked, and its
// target size, once the outputs are known to be writable. CAD is meshed at
// the target size.
std::pair<ostra::GroupedModel, double> computing_input(
    const std::vector<std::string>& arguments, ostra::OutputPaths outputs) {
    // SIZE is parsed first, so a malformed size fails before any path check or file reading; the
    // report and picture paths join the outputs that are checked.
    const auto size = ostra::parse_target_size(arguments[1]);
    for (auto& path : report_paths()) outputs.others.push_back(std::move(path));
    ostra::check_output_paths(outputs);
    // The size goes to the loader because CAD input is meshed at it; check_target_size then checks
    // the loaded model with the same input-check options that --no-check relaxes.
    auto model = ostra::load_computing_input(arguments[0], settings.input_check, size);
    ostra::check_target_size(model.brep, size, settings.input_check);
    return {std::move(model), size};
}

// Checks, writes and reports the result of a computing command.
void write_result(const ostra::BRep& result, const ostra::PhysicalGroups& groups,
                  const std::string& output, const ostra::MeshQualityReport& report) {
    // Callers run check_result, or leave that to the library, before calling this, so a failing
    // result is never saved; the reports are written after the model file.
    ostra::save_model_file(result, groups, output, settings.files);
    std::cout << "Wrote " << output << '\n';
    write_reports(result, report);
}

int elements(const std::vector<std::string>& arguments) {
    const auto& output = arguments[2];
    auto [model, size] = computing_input(arguments, {arguments[0], {output}, {}, {}});
    // The elements form a separate model covering only part of the input, hence the partial_cover
    // check kind and the groups rebuilt by element_model_groups from the input's groups.
    const auto elements =
        ostra::compute_hex_elements(model.brep, size, settings.elements, std::cout);
    check_result(elements.brep, ostra::OutputKind::partial_cover);
    write_result(elements.brep, ostra::element_model_groups(model.groups, elements),
                 output, ostra::mesh_quality(elements.brep));
    return 0;
}

int tet_remesh(const std::vector<std::string>& arguments) {
    const auto& output = arguments[2];
    auto [model, size] = computing_input(arguments, {arguments[0], {output}, {}, {}});
    auto& brep = model.brep;
    // Remeshes the loaded model in place; the same brep is then checked, written and measured.
    ostra::tet_remesh(brep, size, std::cout);
    check_result(brep, ostra::OutputKind::mesh);
    write_result(brep, model.groups, output, ostra::mesh_quality(brep));
    return 0;
}

int remesh(const std::vector<std::string>& arguments) {
    const auto& output = arguments[2];
    auto [model, size] = computing_input(
        arguments, {arguments[0], {output}, {}, settings.remesh.snapshots});
    auto& brep = model.brep;
    // A copy, so the change below leaves settings.remesh as apply_options set it; the test on
    // check_output further down still reads the settings.
    auto options = settings.remesh;
    // Checked above with messages that name the file: the library need not
    // run the topology check again.
    if (options.remesh.check_input) {
        // Replaced by options that skip the topology check and put no bound on the element count.
        options.remesh.check_input = ostra::RemeshInputCheckOptions{
            .check_topology = false,
            .max_elements = std::numeric_limits<double>::infinity()};
    }
    ostra::hex_remesh(brep, size, options, std::cout);
    // Computed once, the report serves the printed text, the JSON file and the picture.
    const auto report = ostra::mesh_quality(brep);
    ostra::write_quality_text(report, std::cout);
    // The library checks its result itself unless told to compute exactly as
    // specified.
    if (!settings.remesh.remesh.check_output) check_result(brep, ostra::OutputKind::mesh);
    write_result(brep, model.groups, output, report);
    return 0;
}

int quality(const std::vector<std::string>& arguments) {
    const auto& input = arguments[0];
    ostra::check_output_paths({input, {}, report_paths(), {}});
    // Only the brep of the loaded model is kept, moved out of the temporary; the physical groups
    // play no part in the quality report.
    const auto model = std::move(ostra::load_input(input).brep);
    const auto report = ostra::mesh_quality(model);
    ostra::write_quality_text(report, std::cout);
    write_reports(model, report);
    return 0;
}

int version(const std::vector<std::string>&) {
    // OSTRA_HYBRID_VERSION must expand to a string literal, joined with its neighbours at compile
    // time.
    std::cout << "ostra-hybrid " OSTRA_HYBRID_VERSION "\n";
    return 0;
}

// The options every command takes.
const std::vector<ostra::OptionSpec>& known_options() {
    // The bool marks options that take a value, as in --threads 4; which command accepts which
    // option is decided later by check_options_apply.
    static const std::vector<ostra::OptionSpec> all{
        {"--verbose", false},   {"--quiet", false},
        {"--threads", true},    {"--help", false},
        {"-h", false},          {"--version", false},
        {"--no-check", false},  {"--partial-cover", false},
        {"--specified", false}, {"--report", true},
        {"--json", true},       {"--png", true},
        {"--snapshots", true},  {"--following-attribute", true}};
    return all;
}

// Every command accepts these without listing them in Command::options; any other option,
// --no-check among them, must be in the command's own list, so info rejects --no-check.
constexpr std::string_view every_command_options[] = {
    "--verbose", "--quiet", "--threads", "--help", "-h", "--version"};

const std::vector<Command>& commands() {
    // The table's order is both the order of the usage text and the order in which run searches by
    // name.
    static const std::vector<Command> all{
        {"info",
         "MODEL [--partial-cover]",
         "Summary of a model and its physical groups: components (by their gmsh tags "
         "when read from .msh), mesh sizes, edge lengths (to choose SIZE), and a check "
         "of its topology (exit code 1 when it finds a problem); --partial-cover for an "
         "element model, whose hexahedra cover part of its input",
         1,
         {"--partial-cover"},
         info},
        {"convert",
         "INPUT OUTPUT",
         "Convert a model, with its physical groups: to .vx_brep, .msh, .vtu (ParaView), "
         ".inp (Abaqus, CalculiX) or an OpenFOAM case folder named *.foam",
         2,
         {"--specified"},
         convert},
        {"elements",
         "MODEL SIZE OUTPUT [--report FILE.json] [--png FILE]",
         "Hexahedral element model of a tetrahedral model for a target size: frame "
         "field, parameterization, hexahedra; written as .vtu, .vx_brep, .msh, .inp or "
         "*.foam",
         3,
         {"--specified", "--no-check", "--report", "--png"},
         elements},
        {"remesh",
         "MODEL SIZE OUTPUT [--following-attribute NAME] [--snapshots DIR] "
         "[--report FILE.json] [--png FILE]",
         "Hex-dominant remesh of a tetrahedral model for a target size, written as .vtu, "
         ".vx_brep, .msh, .inp (Abaqus, CalculiX) or an OpenFOAM case *.foam; the "
         "hexahedra follow the gradient of a vertex attribute on request; --snapshots "
         "keeps the library's snapshot files in DIR",
         3,
         {"--specified", "--no-check", "--report", "--png", "--snapshots",
          "--following-attribute"},
         remesh},
        {"tet-remesh",
         "MODEL SIZE OUTPUT [--report FILE.json] [--png FILE]",
         "Isotropic tetrahedral remesh of every corner, line, surface and block at a "
         "target size; reports element counts, edge lengths and quality",
         3,
         {"--specified", "--no-check", "--report", "--png"},
         tet_remesh},
        {"quality",
         "MODEL [--report FILE.json] [--png FILE]",
         "Mesh quality: elements by type, hexahedra's share, scaled Jacobians, 3 r / R "
         "of the tetrahedra, inverted elements, conformity; --png draws cuts through "
         "the worst elements and the histograms (--json is --report)",
         1,
         {"--report", "--json", "--png"},
         quality},
        {"version", "", "Print the version", 0, {}, version},
    };
    return all;
}

void print_usage(std::ostream& out) {
    out << "Usage: ostra-hybrid [--verbose | --quiet] [--no-check] [--threads N] COMMAND "
           "[ARGUMENTS]\n"
           "       ostra-hybrid --version | --help\n\n"
           "MODEL: a model file (.msh 4.1, .vx_brep, .vtu as written here) or CAD\n"
           "(.step, .stp, .iges, .igs, .brep; coordinates in millimetres), meshed\n"
           "with tetrahedra by gmsh (Debian package python3-gmsh) at SIZE where the\n"
           "command has one, at gmsh's own size otherwise.\n\n"
           "Options go anywhere on the line.\n"
           "--verbose shows the library's detailed lines; --quiet hides the progress.\n"
           "--threads N runs the parallel loops on at most N threads (the results are\n"
           "the same on any number).\n"
           "--report FILE.json writes the quality report of what a command made, --png\n"
           "FILE its picture.\n"
           "--specified computes exactly as the library's functions without options, "
           "instead of\n"
           "the tool's best settings (elements, remesh), and writes the hexahedra\n"
           "of .inp files as C3D8 instead of C3D8I (incompatible modes, which bend "
           "right).\n"
           "--no-check skips the checks the computing commands run on their input "
           "(inverted\n"
           "or flat elements, surfaces that are not block facets, a size giving more "
           "than\n"
           "1e8 elements, ...): at your own risk.\n"
           "Exit codes: 0 done, 1 info found topology problems, 2 bad command line or "
           "input,\n3 internal failure (nothing written).\n\nCommands:\n";
    for (const auto& command : commands()) {
        out << "  " << command.name << ' ' << command.arguments << "\n      "
            << command.help << '\n';
    }
    // help is written by hand because run handles it and it has no entry in the table.
    out << "  help\n      This text\n";
}

// A positive whole number of threads.
std::size_t thread_count(const std::string& value) {
    // When stol fails (no digits, out of range), end is left at 0, which the check below rejects:
    // "4" gives 4, "4x" stops after 1 of 2 characters, "0" and "-3" are below 1, and an empty
    // value has end equal to size but count 0.
    std::size_t end = 0;
    long count = 0;
    try {
        count = std::stol(value, &end);
    } catch (const std::exception&) {
        end = 0;
    }
    if (end != value.size() || count < 1) {
        throw ostra::UsageError{"--threads needs a positive whole number, not '" + value +
                                "'"};
    }
    return static_cast<std::size_t>(count);
}

// Throws UsageError for an option `command` does not take.
void check_options_apply(const ostra::CommandLine& line, const Command& command) {
    // An option passes if every command takes it or this command lists it; the first that does
    // neither stops the run with a usage error naming it.
    for (const auto& [option, value] : line.options) {
        const auto& own = command.options;
        if (std::find(std::begin(every_command_options), std::end(every_command_options),
                      option) != std::end(every_command_options) ||
            std::find(own.begin(), own.end(), option) != own.end()) {
            continue;
        }
        throw ostra::UsageError{"option '" + option + "' does not apply to '" +
                                command.name + "'"};
    }
}

void apply_options(const ostra::CommandLine& line) {
    // The same relaxation that remesh applies to the library's own input check.
    if (line.has("--no-check")) {
        settings.input_check.check_topology = false;
        settings.input_check.max_elements = std::numeric_limits<double>::infinity();
    }
    if (line.has("--partial-cover"))
        settings.topology = ostra::TopologyCheckOptions::partial_cover();
    // --specified resets the element, remesh and file options to their default-constructed values;
    // without it the VTU files also carry the quality measures.
    if (line.has("--specified")) {
        settings.elements = ostra::internal::ElementOptions{};
        settings.remesh.remesh = ostra::RemeshOptions{};
        settings.files = ostra::ModelFileOptions{};
    } else {
        settings.files.vtu_cell_measures = ostra::vtu_quality_measures();
    }
    settings.remesh.following_attribute = line.value("--following-attribute");
    if (const auto snapshots = line.value("--snapshots"))
        settings.remesh.snapshots = *snapshots;
    if (line.has("--report") && line.has("--json"))
        throw ostra::UsageError{"--json is another name of --report: give one"};
    // --json and --report are two names for one option; at most one may be given, and the one
    // given fills report.
    settings.report = line.has("--json") ? line.value("--json") : line.value("--report");
    settings.picture = line.value("--png");
}

int run(const std::vector<std::string>& words) {
    // Options are taken apart from the words first, so they may appear anywhere on the line.
    const auto line = ostra::parse_command_line(words, known_options());
    if (line.has("--verbose") && line.has("--quiet"))
        throw ostra::UsageError{
            "--verbose and --quiet ask for opposite things: give one"};
    // Both set the logger level for the whole process before any command runs; the conflict check
    // above leaves at most one of them to apply.
    if (line.has("--verbose")) ostra::Logger::set_level(ostra::Logger::Level::trace);
    if (line.has("--quiet")) ostra::Logger::set_level(ostra::Logger::Level::warn);
    // Lives until run returns, so it spans the command; progress is shown unless --quiet is given.
    const ostra::PhaseDisplay display{!line.has("--quiet")};
    // The global_control limits TBB parallelism only while it exists, so it is held in an optional
    // that lives until run returns and covers the command.
    std::optional<tbb::global_control> thread_limit;
    if (const auto threads = line.value("--threads")) {
        thread_limit.emplace(tbb::global_control::max_allowed_parallelism,
                             thread_count(*threads));
    }
    const auto& command_words = line.words;
    // --version and --help come before any command words and skip option validation, so
    // "ostra-hybrid remesh --version" prints the version.
    if (line.has("--version")) return version({});
    if (line.has("--help") || line.has("-h") ||
        (!command_words.empty() && command_words[0] == "help")) {
        print_usage(std::cout);
        return 0;
    }
    if (command_words.empty()) {
        // With no command at all, the usage goes to stderr and the run counts as bad usage.
        print_usage(std::cerr);
        return exit_bad_input;
    }
    for (const auto& command : commands()) {
        if (command.name != command_words[0]) continue;
        // Options and argument count are validated before apply_options touches settings and
        // before the command runs.
        check_options_apply(line, command);
        const std::vector<std::string> arguments(command_words.begin() + 1,
                                                 command_words.end());
        if (static_cast<int>(arguments.size()) != command.nb_arguments) {
            throw ostra::UsageError{"usage: ostra-hybrid " + command.name + " " +
                                    command.arguments};
        }
        apply_options(line);
        return command.run(arguments);
    }
    // help heads the candidates, so a misspelling of help can be suggested too.
    std::vector<std::string_view> names{"help"};
    for (const auto& command : commands()) names.push_back(command.name);
    const auto nearest = ostra::nearest_word(command_words[0], names);
    throw ostra::UsageError{
        "unknown command '" + command_words[0] + "'" +
        (nearest ? "; did you mean '" + *nearest + "'?" : " (see 'ostra-hybrid help')")};
}

}  // namespace

// Installing the removal on signal comes before library initialisation, so it is in place before
// any file is created.
int main(int argc, char** argv) {
    // A run stopped by a signal leaves no scratch folder and no partial file.
    ostra::install_removal_on_signal();
    // Each handler maps one kind of exception to an exit code: usage and input errors to 2, an
    // unusable result and any other std::exception to 3; the specific types are caught before
    // std::exception.
    try {
        ostra::OpenOstraModelLibrary::initialize();
        return run({argv + 1, argv + argc});
    } catch (const ostra::UsageError& error) {
        std::cerr << "ostra-hybrid: " << error.what() << '\n';
        return exit_bad_input;
    } catch (const ostra::InputError& error) {
        std::cerr << "ostra-hybrid: error: " << error.what() << '\n';
        return exit_bad_input;
    } catch (const ostra::RemeshInputError& error) {
        // The hint is added only for input-check failures that --no-check can skip.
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
