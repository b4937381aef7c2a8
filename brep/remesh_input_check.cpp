/*
 * Checks a model, a target size or an attribute name before a remesh, gathering the problems into
 * one RemeshInputError whose message has one problem per line. The model is checked in two stages.
 * Block and coordinate problems come first and are thrown as not skippable, because nothing can be
 * computed with them. The topology check follows, on request, and is thrown as skippable. The size
 * check rejects unusable sizes and estimates the element count as the blocks' volume over the cube
 * of the size.
 */
#include "brep/remesh_input_check.h"

#include <cmath>
#include <functional>
#include <typeinfo>

#include <absl/strings/str_cat.h>
#include <absl/strings/str_join.h>

#include "platform/core/basic/attribute_manager.h"
#include "platform/core/basic/parallel.h"
#include "platform/core/geometry/bounding_box.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/brep_topology_check.h"

namespace ostra {
namespace {

// Beyond this, squared lengths and volumes overflow or lose every digit.
constexpr double max_coordinate = 1e100;
// Past this many times the model's extent, a target size leaves nothing for
// the element model to hold and the tolerances derived from it swallow the
// part.
constexpr double max_size_to_extent = 1e3;

bool is_usable(const Point<3>& point) {
    for (const double value : point.values()) {
        // A NaN fails this comparison too, since every comparison with it is false; so do
        // infinities and magnitudes of 1e100 or more.
        if (!(std::abs(value) < max_coordinate)) return false;
    }
    return true;
}

template <typename Component>
void check_coordinates(const Component& component, std::vector<std::string>& problems) {
    const auto& mesh = component.mesh();
    // One line per component gives the count, so a mesh full of bad points adds a single problem.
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

double blocks_volume(const BRep& model) {
    double volume = 0;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        // Sums absolute polyhedron volumes in chunks of 4096, so inverted elements add rather than
        // cancel. The deterministic reduce gives the same floating-point sum from run to run,
        // whatever the thread count.
        volume += parallel_deterministic_reduce(
            tbb::blocked_range<index_t>(0, mesh.nb_polyhedra(), 4096), 0.,
            [&mesh](const tbb::blocked_range<index_t>& range, double sum) {
                for (auto polyhedron = range.begin(); polyhedron < range.end();
                     ++polyhedron)
                    sum += std::abs(mesh.polyhedron_volume(polyhedron));
                return sum;
            },
            std::plus<>{});
    }
    return volume;
}

double blocks_extent(const BRep& model) {
    BoundingBox<3> box;
    for (const auto& block : model.blocks()) box.add_box(block.mesh().bounding_box());
    // With no block, or only empty meshes, the box is empty and the extent is zero.
    return box.empty() ? 0. : box.diagonal().length();
}

}  // namespace

RemeshInputError::RemeshInputError(const std::vector<std::string>& problems,
                                   bool skippable)
    : OstraHybridBRepException(1, absl::StrJoin(problems, "\n")), skippable_(skippable) {}

RemeshInputError::RemeshInputError(RemeshInputError&& other) noexcept = default;

RemeshInputError::~RemeshInputError() = default;

void check_remesh_model(const BRep& model, const RemeshInputCheckOptions& options) {
    std::vector<std::string> problems;
    // Every problem of this stage is collected before throwing, so one error lists them all.
    if (model.nb_blocks() == 0) problems.emplace_back("the model has no block");
    for (const auto& block : model.blocks()) {
        // Compared by type name, so a block passes only when its mesh is exactly a tetrahedral
        // solid.
        if (block.mesh().type_name() != TetrahedralSolid<3>::type_name_static()) {
            problems.push_back(absl::StrCat(describe_component(block),
                                            " is not meshed with tetrahedra only"));
        }
    }
    for (const auto& corner : model.corners()) check_coordinates(corner, problems);
    for (const auto& line : model.lines()) check_coordinates(line, problems);
    for (const auto& surface : model.surfaces()) check_coordinates(surface, problems);
    for (const auto& block : model.blocks()) check_coordinates(block, problems);
    // Not skippable: no option lets the remesh run on these.
    if (!problems.empty()) throw RemeshInputError(problems, false);
    // The topology check computes volumes: it is only meaningful on usable points.
    if (!options.check_topology) return;
    // The vector is reused: here it is empty, and the topology problems replace it.
    problems = check_brep_topology(model);
    if (!problems.empty()) throw RemeshInputError(problems, true);
}

void check_remesh_size(const BRep& model, double size,
                       const RemeshInputCheckOptions& options) {
    // Zero, negative, NaN and infinite sizes all stop here.
    if (!std::isfinite(size) || !(size > 0)) {
        throw RemeshInputError(
            {absl::StrCat("the target size ", size, " is not a finite positive length")},
            false);
    }
    const double extent = blocks_extent(model);
    // For an extent of 2 the limit is 2000. A zero extent rejects every positive size.
    if (size > max_size_to_extent * extent) {
        throw RemeshInputError(
            {absl::StrCat("the target size ", size, " is more than ", max_size_to_extent,
                          " times the model's extent ", extent,
                          " (its bounding-box diagonal): take a smaller size")},
            false);
    }
    const double volume = blocks_volume(model);
    // A volume of 1000 with size 0.01 gives 1000 / 1e-6 = 1e9, above the default 1e8, so the check
    // throws.
    const double nb_elements = volume / (size * size * size);
    // A count at or below max_elements accepts the size.
    if (!(nb_elements > options.max_elements)) return;
    throw RemeshInputError(
        {absl::StrCat("the target size ", size, " would give about ",
                      absl::SixDigits(nb_elements), " elements for a model of volume ",
                      volume, " (at most ", options.max_elements,
                      "): take a larger size")},
        true);
}

// Returns at the first block whose vertex attribute of that name holds doubles. The value type is
// compared by typeid name.
void check_remesh_attribute(const BRep& model, std::string_view attribute_name) {
    for (const auto& block : model.blocks()) {
        const auto attribute =
            block.mesh().vertex_attribute_manager().find_attribute_base(attribute_name);
        if (attribute && attribute->value_type_name() == typeid(double).name()) return;
    }
    // No block qualifies, which includes a model with no block at all.
    throw RemeshInputError(
        {absl::StrCat("no block has a double vertex attribute named '",
                      absl::string_view{attribute_name.data(), attribute_name.size()},
                      "' to follow")},
        false);
}

}  // namespace ostra
