// ostra-hybrid: the command-line tool of the hex-dominant remesher.
//
// Exit codes: 0 success; 1 the model has topology problems (info) or an
// internal error; 2 bad usage or bad input (missing or malformed file,
// unknown format), with a message naming the file and what is wrong.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/mesh_quality.h"
#include "analysis/quality_json.h"
#include "analysis/quality_picture.h"
#include "analysis/quality_text.h"
#include "apps/hex_elements.h"
#include "apps/model_summary.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/basic/timer.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/open_ostra_model_library.h"

namespace {

constexpr int exit_problems = 1;
constexpr int exit_bad_input = 2;

struct UsageError {
    std::string message;
};

struct Command {
    std::string name;
    std::string arguments;
    std::string help;
    // -1: the command checks its own arguments.
    int nb_arguments;
    std::function<int(const std::vector<std::string>&)> run;
};

// Outputs never replace the input, whatever path names them.
void refuse_to_overwrite(const std::string& input, const std::string& output) {
    std::error_code ignored;
    if (std::filesystem::weakly_canonical(input, ignored) ==
        std::filesystem::weakly_canonical(output, ignored)) {
        throw UsageError{"the output '" + output +
                         "' is the input: refusing to overwrite it"};
    }
}

int info(const std::vector<std::string>& arguments) {
    const ostra::Timer timer;
    const auto brep = ostra::load_brep_file(arguments[0]);
    std::cout << "Model: " << arguments[0] << " (read in " << timer.duration() << ")\n";
    ostra::write_model_summary(brep, std::cout);
    const auto problems = ostra::check_brep_topology(brep);
    if (problems.empty()) {
        std::cout << "Topology check: no problem found\n";
        return 0;
    }
    std::cout << "Topology check: " << problems.size() << " problems\n";
    for (const auto& problem : problems) std::cout << "  " << problem << '\n';
    return exit_problems;
}

int convert(const std::vector<std::string>& arguments) {
    const auto& input = arguments[0];
    const auto& output = arguments[1];
    refuse_to_overwrite(input, output);
    const ostra::Timer timer;
    const auto brep = ostra::load_brep_file(input);
    ostra::save_brep_file(brep, output);
    std::cout << "Wrote " << output << " (" << brep.nb_blocks() << " blocks, "
              << brep.nb_unique_vertices() << " unique vertices) in " << timer.duration()
              << '\n';
    return 0;
}

int elements(const std::vector<std::string>& arguments) {
    const auto& input = arguments[0];
    const auto& output = arguments[2];
    double size = 0;
    try {
        size = std::stod(arguments[1]);
    } catch (const std::exception&) {
        throw UsageError{"the target size '" + arguments[1] + "' is not a number"};
    }
    if (!(size > 0)) throw UsageError{"the target size must be positive"};
    refuse_to_overwrite(input, output);
    auto brep = ostra::load_brep_file(input);
    const auto elements = ostra::compute_hex_elements(brep, size, std::cout);
    ostra::save_brep_file(elements.brep, output);
    std::cout << "Wrote " << output << '\n';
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
        refuse_to_overwrite(input, output);
    }
    const auto model = ostra::load_brep_file(input);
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
         "Summary of a model (.msh, .vx_brep) and a check of its topology", 1, info},
        {"convert", "INPUT OUTPUT",
         "Convert a model: from .msh or .vx_brep to .vx_brep, .msh or .vtu (ParaView)", 2,
         convert},
        {"elements", "MODEL SIZE OUTPUT",
         "Hexahedral element model of a tetrahedral model for a target size: frame "
         "field, "
         "parameterization, extraction; written as .vtu, .vx_brep or .msh",
         3, elements},
        {"quality", "MODEL [--json FILE] [--png FILE]",
         "Mesh quality: elements by type, hexahedra's share, scaled Jacobians, "
         "tetrahedron "
         "quality, inverted elements, conformity; as JSON, and as a picture of a cut and "
         "the "
         "histograms",
         -1, quality},
        {"version", "", "Print the version", 0, version},
    };
    return all;
}

void print_usage(std::ostream& out) {
    out << "Usage: ostra-hybrid [--verbose | --quiet] COMMAND [ARGUMENTS]\n\n"
           "--verbose shows the library's progress lines; --quiet hides the progress.\n\n"
           "Commands:\n";
    for (const auto& command : commands()) {
        out << "  " << command.name << ' ' << command.arguments << "\n      "
            << command.help << '\n';
    }
}

int run(std::vector<std::string> words) {
    // --verbose anywhere: the library's progress lines (trace level) too.
    const auto verbose = std::find(words.begin(), words.end(), "--verbose");
    if (verbose != words.end()) {
        ostra::Logger::set_level(ostra::Logger::Level::trace);
        words.erase(verbose);
    }
    // --quiet anywhere: no progress lines, only warnings and errors.
    const auto quiet = std::find(words.begin(), words.end(), "--quiet");
    if (quiet != words.end()) {
        ostra::Logger::set_level(ostra::Logger::Level::warn);
        words.erase(quiet);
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
    try {
        ostra::OpenOstraModelLibrary::initialize();
        return run({argv + 1, argv + argc});
    } catch (const UsageError& error) {
        std::cerr << "ostra-hybrid: " << error.message << '\n';
        return exit_bad_input;
    } catch (const ostra::OpenOstraException& error) {
        std::cerr << "ostra-hybrid: error: " << error.what() << '\n';
        return exit_bad_input;
    } catch (const std::exception& error) {
        std::cerr << "ostra-hybrid: internal error: " << error.what() << '\n';
        return exit_problems;
    }
}
