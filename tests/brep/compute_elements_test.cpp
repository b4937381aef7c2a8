#include "brep/compute_elements.h"

#include <cmath>
#include <typeindex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/model/brep_topology_check.h"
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
// refinement's new vertices get interpolated values) or an absent attribute.
TEST_F(ComputeElementsTest, BoxesGiveTheirLattice) {
    for (const auto* attribute : {"", "temperature", "absent"}) {
        SCOPED_TRACE(attribute);
        auto brep = two_boxes_with_temperature();
        const ConstantMetric<3> metric{0.25};
        const auto elements =
            std::string_view{attribute}.empty()
                ? internal::compute_elements(brep, metric)
                : internal::compute_elements_with_attribute(brep, metric, attribute);
        EXPECT_EQ(nb_hexahedra(elements), 128u);
        EXPECT_THAT(check_brep_topology(elements.brep), testing::IsEmpty());
    }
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
