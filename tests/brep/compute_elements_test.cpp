#include "brep/compute_elements.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/output_check.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/blocks_volume.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/remeshing_module.h"

namespace ostra {
namespace {

class ComputeElementsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }

    static index_t nb_hexahedra(const ExtractedElements& elements) {
        index_t count = 0;
        for (const auto& block : elements.brep.blocks())
            count += block.mesh().nb_polyhedra();
        return count;
    }
};

TEST_F(ComputeElementsTest, LibraryBringsUpItsDependenciesOnce) {
    const auto* instance = Singleton::instance(typeid(OstraHybridBRepLibrary));
    ASSERT_NE(instance, nullptr);
    OstraHybridBRepLibrary::initialize();
    EXPECT_EQ(Singleton::instance(typeid(OstraHybridBRepLibrary)), instance);
    EXPECT_NE(Singleton::instance(typeid(OstraHybridFrameFieldLibrary)), nullptr);
    EXPECT_NE(Singleton::instance(typeid(RemeshingCornerLibrary)), nullptr);
    EXPECT_NE(Singleton::instance(typeid(RemeshingMetricLibrary)), nullptr);
}

TEST_F(ComputeElementsTest, ExceptionCarriesCodeAndLibrary) {
    try {
        throw OstraHybridBRepException{
            0, "[hex_dominant_remesh] Input BRep should be meshed."};
    } catch (const OstraHybridException& error) {
        EXPECT_STREQ(error.what(), "[hex_dominant_remesh] Input BRep should be meshed.");
        EXPECT_EQ(error.library_name(), "BRep");
        EXPECT_EQ(error.project_name(), "OstraHybrid");
        EXPECT_EQ(error.code(), 0);
        EXPECT_EQ(std::any_cast<std::nullptr_t>(error.payload()), nullptr);
    }
}

BRep two_boxes_with_temperature() {
    auto brep = create_tetrahedral_box_model({{4, 4, 4}, 2, 0.25, BoxInternalLine::none});
    for (const auto& block : brep.blocks()) {
        auto values =
            block.mesh()
                .vertex_attribute_manager()
                .find_or_create_attribute<VariableAttribute, double>("temperature", 0.);
        for (index_t v = 0; v < block.mesh().nb_vertices(); ++v) {
            values->set_value(v, block.mesh().point(v)[0]);
        }
    }
    return brep;
}

// Two unit boxes at a target size of a quarter: the lattice of 2 x 64
// hexahedra, also when following the gradient of x (the box's own field; the
// refinement's new vertices get interpolated values) or an absent attribute,
// and with the settings for curved models.
TEST_F(ComputeElementsTest, BoxesGiveTheirLattice) {
    const ConstantMetric<3> metric{0.25};
    const std::vector<std::pair<std::string, std::function<ExtractedElements(BRep&)>>>
        cases{
            {"specified",
             [&](BRep& brep) { return internal::compute_elements(brep, metric); }},
            {"temperature",
             [&](BRep& brep) {
                 return internal::compute_elements_with_attribute(brep, metric,
                                                                  "temperature");
             }},
            {"absent",
             [&](BRep& brep) {
                 return internal::compute_elements_with_attribute(brep, metric, "absent");
             }},
            {"improved",
             [&](BRep& brep) {
                 return internal::compute_elements(brep, metric,
                                                   internal::ElementOptions::best());
             }},
        };
    for (const auto& [name, compute] : cases) {
        SCOPED_TRACE(name);
        auto brep = two_boxes_with_temperature();
        const auto elements = compute(brep);
        EXPECT_EQ(nb_hexahedra(elements), 128u);
        EXPECT_THAT(check_brep_topology(elements.brep), testing::IsEmpty());
    }
}

// The elements of the cylinder of radius 0.5 and height 2 on its own
// tetrahedra, with the best settings but at the size asked for only (the
// size search has its own test), as `adjust` leaves them.
template <typename Adjust>
ExtractedElements unrefined_cylinder_elements(double size, const Adjust& adjust) {
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    auto options = internal::ElementOptions::best();
    options.refinement_fraction = 0.;
    options.parameterization.size_factors = {};
    adjust(options.parameterization);
    return internal::compute_elements(model, ConstantMetric<3>{size}, options);
}

// A cylinder of radius 0.5 and height 2: the parameterization's settings for
// curved models cover more of it with hexahedra than the specified
// computation (on the model's own tetrahedra: the refinement has its test
// below).
TEST_F(ComputeElementsTest, ImprovedSettingsCoverMoreOfACylinder) {
    const ConstantMetric<3> metric{0.1};
    auto specified_model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    const auto specified =
        blocks_volume(internal::compute_elements(specified_model, metric).brep);
    const auto improved = blocks_volume(
        unrefined_cylinder_elements(0.1, [](ParameterizationOptions&) {}).brep);
    const double cylinder = std::numbers::pi * 0.25 * 2.;
    EXPECT_GT(improved / cylinder, 0.2);
    EXPECT_GT(improved, 5. * specified);
}

// At 0.15 the filters leave the cylinder two hexahedra on the same side of a
// facet that a third hexahedron has on its other side: settling shared
// facets keeps the element model a mesh.
TEST_F(ComputeElementsTest, BestSettingsLeaveNoFacetOfThreeHexahedra) {
    const auto problems = [](bool settle) {
        const auto elements = unrefined_cylinder_elements(
            0.15, [settle](auto& options) { options.settle_shared_facets = settle; });
        return find_output_problems(elements.brep, OutputKind::partial_cover);
    };
    EXPECT_THAT(
        problems(false),
        testing::Contains(testing::HasSubstr("shared by more than two polyhedra")));
    EXPECT_THAT(problems(true), testing::IsEmpty());
}

// The cylinder at twice its mesh size, on its own tetrahedra: cells that
// reach its curved wall lay faces on it that leave it by less than a fifth
// of a cell, which the chord share of 0.03 turned down; the best share keeps
// them and covers about twice the volume (41 % against 21 %).
TEST_F(ComputeElementsTest, ReachingCellsKeepTheCurvedWallOfACoarseCylinder) {
    const auto covered = [](double chord_share) {
        return blocks_volume(
            unrefined_cylinder_elements(0.2, [chord_share](auto& options) {
                options.reach_chord_share = chord_share;
            }).brep);
    };
    const double best =
        covered(internal::ElementOptions::best().parameterization.reach_chord_share);
    EXPECT_GT(best, 1.5 * covered(0.03));
}

// The cylinder at twice its mesh size (a radius of two and a half target
// sizes): stage one on tetrahedra split to the target size covers half as
// much again as on the model's own (about 69 % against 41 %),
// and the refined model keeps its components, each with its element-model
// image, so the remesh can follow them. Both at the size asked for only: the
// size search alone gains as much on this cylinder.
TEST_F(ComputeElementsTest, RefinedStageOneCoversMoreOfACoarseCylinder) {
    const ConstantMetric<3> metric{0.2};
    auto options = internal::ElementOptions::best();
    options.parameterization.size_factors = {};
    auto unrefined_options = options;
    unrefined_options.refinement_fraction = 0.;
    auto unrefined_model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    const auto unrefined = blocks_volume(
        internal::compute_elements(unrefined_model, metric, unrefined_options).brep);

    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
    const auto nb_vertices = model.nb_unique_vertices();
    const auto elements = internal::compute_elements(model, metric, options);
    const double cylinder = std::numbers::pi * 0.25 * 2.;
    EXPECT_GT(blocks_volume(elements.brep), 1.5 * unrefined);
    EXPECT_GT(blocks_volume(elements.brep) / cylinder, 0.6);

    EXPECT_GT(model.nb_unique_vertices(), 4 * nb_vertices);
    EXPECT_THAT(check_brep_topology(model), testing::IsEmpty());
    const auto& mapping = elements.component_mapping;
    EXPECT_EQ(elements.brep.nb_lines(), model.nb_lines());
    EXPECT_EQ(elements.brep.nb_surfaces(), model.nb_surfaces());
    for (const auto& line : model.lines())
        EXPECT_NO_THROW(elements.brep.line(mapping.mapping("Line").in_to_out(line.id())));
    for (const auto& surface : model.surfaces()) {
        EXPECT_NO_THROW(
            elements.brep.surface(mapping.mapping("Surface").in_to_out(surface.id())));
    }
    for (const auto& block : model.blocks())
        EXPECT_NO_THROW(
            elements.brep.block(mapping.mapping("Block").in_to_out(block.id())));
}

// The cylinder at twice its mesh size, on its own tetrahedra: its radius of
// two and a half target sizes holds a whole number of cells better at some
// sizes than at others (about 41, 47 and 42 % of it at 1, 0.95 and 0.9 of
// the size). Searching the size factors keeps exactly the element model of
// the best one (each solve starts from the same frames, and the kept one is
// extracted as a solve of its own would be).
TEST_F(ComputeElementsTest, SizeSearchKeepsTheFactorCoveringMost) {
    const auto covered = [](std::vector<double> factors) {
        return blocks_volume(unrefined_cylinder_elements(0.2, [&factors](auto& options) {
                                 options.size_factors = factors;
                             }).brep);
    };
    const std::vector<double> factors{1., 0.95, 0.9};
    double best_single = 0.;
    for (const double factor : factors)
        best_single = std::max(best_single, covered({factor}));
    const double searched = covered(factors);
    EXPECT_EQ(searched, best_single);
    EXPECT_GT(searched, 1.1 * covered({}));
}

// The phases that compute_elements started on the model, in order.
std::vector<std::string> element_phases(const std::string& name,
                                        const internal::ElementOptions& options) {
    std::vector<std::string> phases;
    ProgressLogger::set_observer([&phases](const ProgressReport& report) {
        if (report.stage == ProgressReport::Stage::start)
            phases.emplace_back(report.task);
    });
    auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/" + name + ".msh");
    internal::compute_elements(model, ConstantMetric<3>{0.2}, options);
    ProgressLogger::set_observer({});
    return phases;
}

// The refined tetrahedra are tried only where the model's own leave volume
// uncovered: the cube is covered whole at 0.2, the coarse cylinder is not
// (frame field, parameterization and hexahedra on the refined ones).
TEST_F(ComputeElementsTest, RefinedTetrahedraTriedOnlyWhereVolumeIsLeftUncovered) {
    const auto options = internal::ElementOptions::best();
    EXPECT_THAT(element_phases("cube", options),
                testing::Not(testing::Contains(testing::HasSubstr("refined"))));
    EXPECT_THAT(element_phases("cylinder", options),
                testing::Contains(testing::HasSubstr("refined")).Times(3));
}

// The coarse cylinder's refined tetrahedra cover more than its own at the
// size asked for and at the best factor of each: chosen at the first size,
// only they search the others (the model's own tetrahedra see no further
// size), and the element model is the one the search of both finds.
TEST_F(ComputeElementsTest, TetrahedraChosenAtTheFirstSizeSearchAlone) {
    const auto covered = [](bool choose_first) {
        auto options = internal::ElementOptions::best();
        options.choose_tetrahedra_at_first_size = choose_first;
        auto model = load_brep_file(std::string{OSTRA_DATA_DIR} + "/cylinder.msh");
        return blocks_volume(
            internal::compute_elements(model, ConstantMetric<3>{0.2}, options).brep);
    };
    EXPECT_EQ(covered(true), covered(false));
    auto options = internal::ElementOptions::best();
    options.choose_tetrahedra_at_first_size = true;
    const auto phases = element_phases("cylinder", options);
    EXPECT_THAT(phases, testing::Contains("Further sizes, refined tetrahedra"));
    EXPECT_THAT(phases, testing::Not(testing::Contains("Further sizes")));
}

// Following an attribute registers its gradient (x) with weight 0.4 on the
// blocks' interior vertices, next to the boundary's weight-1 records; without
// one there is no weight-0.4 record.
TEST_F(ComputeElementsTest, FollowingAnAttributeRegistersItsGradient) {
    for (const bool follows : {false, true}) {
        SCOPED_TRACE(follows);
        auto brep = two_boxes_with_temperature();
        FrameField field{brep};
        FrameFieldSmoother smoother{field};
        internal::smooth_for_elements(
            smoother,
            follows ? std::optional<std::string_view>{"temperature"} : std::nullopt);
        index_t nb_gradient = 0, nb_boundary = 0;
        for (const auto& record : smoother.normal_constraints()) {
            if (record.weight == 0.4) {
                ++nb_gradient;
                EXPECT_NEAR(std::fabs(record.direction[0]), 1., 1e-9);
            } else {
                EXPECT_EQ(record.weight, 1.);
                ++nb_boundary;
            }
        }
        EXPECT_GT(nb_boundary, 0u);
        EXPECT_EQ(nb_gradient > 0, follows);
    }
}

}  // namespace
}  // namespace ostra
