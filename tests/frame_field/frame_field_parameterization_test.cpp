/*
 * Tests FrameFieldParameterization on a tetrahedral box model that the fixture builds for each
 * test, with a FrameField over it and a constant metric of 0.5. Each test builds the
 * parameterization and calls compute_parameterization, then reads results back from the solid's
 * attributes: corner parameters per tetrahedron and a singular flag per facet, found by the names
 * the class exposes. The helpers dereference find_attribute directly, so they are only called
 * while a parameterization is in scope, because its destructor removes both attributes. Further
 * tests check that errors reach the caller and that destruction restores unit frames.
 */
#include "frame_field/frame_field_parameterization.h"

#include <cmath>

#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/attribute.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

using CornerParameters = FrameFieldParameterization::CornerParameters;

class FrameFieldParameterizationTest : public testing::Test {
protected:
    // Runs once before any test in the suite, so the library is initialized before any model or
    // field is built.
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }

    // brep_ is declared before field_, so it is constructed first and the field can be built over
    // it.
    FrameFieldParameterizationTest()
        : brep_(create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none})),
          field_(brep_) {}

    const TetrahedralSolid<3>& solid() const { return field_.solid(); }

    CornerParameters corners(index_t tetrahedron) const {
        return solid()
            .polyhedron_attribute_manager()
            .find_attribute<VariableAttribute, CornerParameters>(
                FrameFieldParameterization::corners_attribute_name)
            ->value(tetrahedron);
    }

    bool is_singular(index_t facet) const {
        return solid()
            .facets()
            .facet_attribute_manager()
            .find_attribute<VariableAttribute, bool>(
                FrameFieldParameterization::singularities_attribute_name)
            ->value(facet);
    }

    BRep brep_;
    FrameField field_;
    // Scale used below: parameters grow by edge length / 0.5, and while a parameterization lives
    // each frame direction has length 1 / 0.5 = 2.
    const ConstantMetric<3> metric_{0.5};
};

// Identity frames and lattice corners: the parameterization is x / h, with
// no singular facet, and corner vertices sit exactly at integers.
TEST_F(FrameFieldParameterizationTest, IdentityFramesGiveTheScaledCoordinates) {
    FrameFieldParameterization parameterization{field_, metric_};
    parameterization.compute_parameterization();
    for (index_t f = 0; f < solid().facets().nb_facets(); ++f)
        ASSERT_FALSE(is_singular(f));
    index_t nb_checked_corners = 0;
    for (index_t t = 0; t < solid().nb_polyhedra(); ++t) {
        const auto c = corners(t);
        const auto r0 = solid().polyhedron_vertex({t, 0});
        for (local_index_t j = 1; j < 4; ++j) {
            // Expected parameter step from corner 0 to corner j is the edge vector divided by 0.5;
            // for example, an edge of 0.5 along x gives a difference of 1 in the first coordinate.
            const auto expected =
                (solid().point(solid().polyhedron_vertex({t, j})) - solid().point(r0)) /
                0.5;
            for (local_index_t k = 0; k < 3; ++k) {
                // Differences are compared rather than absolute values, because only tetrahedra
                // starting at a model corner are pinned to the origin.
                ASSERT_NEAR(c[j][k] - c[0][k], expected[k], 1e-6) << t;
            }
        }
        // A tetrahedron whose vertex 0 lies on a model corner must have that corner's parameters
        // at exactly zero.
        if (brep_.has_component_mesh_vertices(r0, ComponentType::corner())) {
            EXPECT_EQ(c[0], Point3D{});
            ++nb_checked_corners;
        }
    }
    // Guards against a vacuous pass in which no tetrahedron starts at a model corner.
    EXPECT_GT(nb_checked_corners, 0u);
}

// Frames turned 0°, 30° and 60° about z around a facet: the matchings compose
// to a quarter turn, so the facet is singular whatever the parameters, and
// its tetrahedra keep their corner parameters at the origin.
TEST_F(FrameFieldParameterizationTest, FramesThatDoNotCloseUpMakeASingularFacet) {
    // Facets must be enabled before facet indices and vertices can be read; the middle index picks
    // a facet away from the start of the list.
    solid().enable_facets();
    const index_t facet = solid().facets().nb_facets() / 2;
    const auto vertices = solid().facets().facet_vertices(facet);
    for (local_index_t j = 0; j < 3; ++j) {
        // Angles 0, π/6 and π/3 for the three facet vertices.
        const double angle = j * std::numbers::pi / 6;
        field_.set_frame(vertices[j],
                         Frame3D{{Vector3D{{std::cos(angle), std::sin(angle), 0.}},
                                  Vector3D{{-std::sin(angle), std::cos(angle), 0.}},
                                  Vector3D{{0., 0., 1.}}}});
    }
    FrameFieldParameterization parameterization{field_, metric_};
    parameterization.compute_parameterization();
    EXPECT_TRUE(is_singular(facet));
    // Every tetrahedron around the singular facet keeps all four corners at the default value.
    for (const auto& around : solid().polyhedra_from_facet_vertices(vertices)) {
        EXPECT_EQ(corners(around.polyhedron), CornerParameters{});
    }
}

// The zero direction fails the parameterization; the destructor, which cannot
// normalize it either, must leave that first error to the caller.
TEST_F(FrameFieldParameterizationTest, ZeroFrameDirectionReachesTheCaller) {
    field_.set_frame(
        0, Frame3D{{Vector3D{}, Vector3D{{0., 1., 0.}}, Vector3D{{0., 0., 1.}}}});
    // Construction is inside the try too, so the object is destroyed during unwinding and its
    // destructor runs before the catch body.
    try {
        FrameFieldParameterization parameterization{field_, metric_};
        parameterization.compute_parameterization();
        FAIL() << "no error";
    } catch (const OpenOstraException& error) {
        EXPECT_STREQ(error.what(),
                     "[Point::operator/] Cannot divide Point by something close to zero");
    }
    // Even after the failure, stack unwinding has already removed the corners attribute.
    EXPECT_FALSE(solid().polyhedron_attribute_manager().attribute_exists(
        FrameFieldParameterization::corners_attribute_name));
}

TEST_F(FrameFieldParameterizationTest, DestructorRestoresUnitFramesAndDropsAttributes) {
    {
        FrameFieldParameterization parameterization{field_, metric_};
        parameterization.compute_parameterization();
        // While alive, directions are scaled by the inverse metric: 1 / 0.5 = 2.
        EXPECT_NEAR(field_.frame(0).direction(0).length(), 2., 1e-12);
    }
    // After the scope closes, every direction of every vertex is back to unit length.
    for (index_t v = 0; v < solid().nb_vertices(); ++v) {
        for (local_index_t d = 0; d < 3; ++d) {
            ASSERT_NEAR(field_.frame(v).direction(d).length(), 1., 1e-12);
        }
    }
    EXPECT_FALSE(solid().polyhedron_attribute_manager().attribute_exists(
        FrameFieldParameterization::corners_attribute_name));
    EXPECT_FALSE(solid().facets().facet_attribute_manager().attribute_exists(
        FrameFieldParameterization::singularities_attribute_name));
}

}  // namespace
}  // namespace ostra
