#include "apps/input_check.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include "platform/core/basic/parallel.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"

namespace ostra {
namespace {

// Beyond this, squared lengths and volumes overflow or lose every digit.
constexpr double max_coordinate = 1e100;

bool is_usable(const Point<3>& point) {
    for (const double value : point.values()) {
        if (!(std::abs(value) < max_coordinate)) return false;
    }
    return true;
}

template <typename Component>
void check_coordinates(const Component& component, std::vector<std::string>& problems) {
    const auto& mesh = component.mesh();
    index_t unusable = 0;
    for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
        if (!is_usable(mesh.point(vertex))) ++unusable;
    }
    if (unusable > 0) {
        problems.push_back(
            absl::StrCat(describe_component(component), ": ", unusable,
                         " mesh vertices have coordinates that are not finite "
                         "or not below 1e100 in magnitude"));
    }
}

struct Problems {
    std::vector<std::string> lines;
    // Whether they come from the topology check, which --no-check skips.
    bool topological{false};
};

Problems find_problems(const BRep& brep, const InputCheckOptions& options) {
    Problems problems;
    auto& lines = problems.lines;
    if (brep.nb_blocks() == 0) lines.emplace_back("the model has no block");
    for (const auto& block : brep.blocks()) {
        if (block.mesh().type_name() != TetrahedralSolid<3>::type_name_static()) {
            lines.push_back(absl::StrCat(describe_component(block),
                                         " is not meshed with tetrahedra only"));
        }
    }
    for (const auto& corner : brep.corners()) check_coordinates(corner, lines);
    for (const auto& line : brep.lines()) check_coordinates(line, lines);
    for (const auto& surface : brep.surfaces()) check_coordinates(surface, lines);
    for (const auto& block : brep.blocks()) check_coordinates(block, lines);
    // The topology check computes volumes: it is only meaningful on usable points.
    if (lines.empty() && options.check_topology) {
        lines = check_brep_topology(brep);
        problems.topological = true;
    }
    return problems;
}

}  // namespace

InputError::InputError(const std::string& message)
    : OpenOstraException("Ostra-Hybrid", "apps", {}, 0, message) {}

InputError::~InputError() = default;

void check_computing_input(const BRep& brep, std::string_view name,
                           const InputCheckOptions& options) {
    const auto problems = find_problems(brep, options);
    if (problems.lines.empty()) return;
    const auto* const advice =
        problems.topological ? " (--no-check goes on regardless, at your own risk)" : "";
    throw InputError(absl::StrCat(absl::string_view{name.data(), name.size()},
                                  ": the model cannot be worked on", advice, ":\n  ",
                                  absl::StrJoin(problems.lines, "\n  ")));
}

BRep load_computing_input(const std::string& path, const InputCheckOptions& options) {
    auto brep = load_brep_file(path);
    check_computing_input(brep, path, options);
    return brep;
}

double parse_target_size(const std::string& text) {
    double size = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), size);
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc{} && error != std::errc::result_out_of_range)) {
        throw InputError(absl::StrCat("the target size '", text, "' is not a number"));
    }
    if (error != std::errc{} || !std::isfinite(size) || !(size > 0)) {
        throw InputError(absl::StrCat("the target size '", text,
                                      "' must be a finite positive number"));
    }
    return size;
}

void check_target_size(const BRep& brep, double size, const InputCheckOptions& options) {
    double volume = 0;
    for (const auto& block : brep.blocks()) {
        const auto& mesh = block.mesh();
        volume += ostra::parallel_deterministic_reduce(
            tbb::blocked_range<index_t>(0, mesh.nb_polyhedra(), 4096), 0.,
            [&mesh](const tbb::blocked_range<index_t>& range, double sum) {
                for (auto polyhedron = range.begin(); polyhedron < range.end();
                     ++polyhedron)
                    sum += std::abs(mesh.polyhedron_volume(polyhedron));
                return sum;
            },
            std::plus<>{});
    }
    const double nb_elements = volume / (size * size * size);
    if (!(nb_elements > options.max_elements)) return;
    throw InputError(absl::StrCat(
        "the target size ", size, " would give about ", absl::SixDigits(nb_elements),
        " elements for a model of volume ", volume, " (at most ", options.max_elements,
        "; --no-check goes on regardless): take a larger size"));
}

}  // namespace ostra
