/*
 * Checks compute_solid_scalar_function_gradient, which reads a double vertex attribute by name and
 * writes a Vector<3> vertex attribute whose name it returns, here "f_gradient". A linear field
 * must give its slope at every used vertex of a tetrahedral solid and of a hybrid solid, and an
 * unused vertex gets the zero vector. On two tetrahedra the value is the volume-weighted mean of
 * the cells' gradients. A missing field or a non-double field throws.
 */
#include "platform/core/mesh/solid_scalar_function_gradient.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// This slope makes f = 5 + SLOPE·x. The constant 5 does not change the gradient.
const Vector<3> SLOPE{{2., -1., 3.}};

void set_linear_field(const SolidMesh<3>& solid) {
    auto field =
        solid.vertex_attribute_manager().find_or_create_attribute<VariableAttribute>("f",
                                                                                     0.);
    for (index_t v = 0; v < solid.nb_vertices(); ++v) {
        field->set_value(v, 5. + SLOPE.dot(Vector<3>{solid.point(v)}));
    }
}

TEST(SolidScalarFunctionGradientTest, LinearFieldHasItsSlopeAtEveryVertex) {
    auto tetrahedra = test::cube_of_six_tetrahedra();
    auto hybrid = test::hexahedron_pyramid_tetrahedron();
    // A vertex no cell uses.
    HybridSolidBuilder<3>::create(*hybrid)->create_point(test::point(3, 3, 3));
    for (const SolidMesh<3>* solid : {static_cast<const SolidMesh<3>*>(tetrahedra.get()),
                                      static_cast<const SolidMesh<3>*>(hybrid.get())}) {
        set_linear_field(*solid);
        const auto name = compute_solid_scalar_function_gradient(*solid, "f");
        EXPECT_EQ(name, "f_gradient");
        const auto gradient = solid->vertex_attribute_manager()
                                  .find_attribute<VariableAttribute, Vector<3>>(name);
        for (index_t v = 0; v < solid->nb_vertices(); ++v) {
            if (solid->polyhedra_around_vertex(v).empty()) {
                // Vertices with no surrounding polyhedron keep the default zero vector.
                EXPECT_EQ(gradient->value(v), Vector<3>{});
                continue;
            }
            for (local_index_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(gradient->value(v)[k], SLOPE[k], 1e-12)
                    << solid->type_name() << v;
            }
        }
    }
}

TEST(SolidScalarFunctionGradientTest, VertexGradientIsTheVolumeWeightedMean) {
    // With f(1) = 1, f(4) = 2 and 0 elsewhere, tetrahedron 0 (volume 1/6) has
    // the gradient (1, 0, 0) and tetrahedron 1 (volume 1/3) (1.5, 0.5, 0.5).
    auto solid = test::two_tetrahedra();
    auto field =
        solid->vertex_attribute_manager().find_or_create_attribute<VariableAttribute>("f",
                                                                                      0.);
    field->set_value(1, 1.);
    field->set_value(4, 2.);
    compute_solid_scalar_function_gradient(*solid, "f");
    const auto gradient =
        solid->vertex_attribute_manager().find_attribute<VariableAttribute, Vector<3>>(
            "f_gradient");
    // Vertex 1 lies in both cells: (1/6·(1, 0, 0) + 1/3·(1.5, 0.5, 0.5)) / (1/2) = (4/3, 1/3,
    // 1/3). Vertices 0 and 4 each lie in one cell only and take that cell's gradient.
    const struct {
        index_t vertex;
        Vector<3> expected;
    } cases[] = {{0, Vector<3>{{1, 0, 0}}},
                 {4, Vector<3>{{1.5, 0.5, 0.5}}},
                 {1, Vector<3>{{4. / 3, 1. / 3, 1. / 3}}}};
    for (const auto& [vertex, expected] : cases) {
        for (local_index_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(gradient->value(vertex)[k], expected[k], 1e-12) << vertex;
        }
    }
}

TEST(SolidScalarFunctionGradientTest, FieldMustBeADoubleVertexAttribute) {
    const auto solid = test::two_tetrahedra();
    // No attribute "f" exists yet, so the call throws.
    EXPECT_THROW(compute_solid_scalar_function_gradient(*solid, "f"), OpenOstraException);
    // The literal 0 makes this attribute's type int rather than double, so the call still throws.
    solid->vertex_attribute_manager().find_or_create_attribute<VariableAttribute>("f", 0);
    EXPECT_THROW(compute_solid_scalar_function_gradient(*solid, "f"), OpenOstraException);
}

}  // namespace
}  // namespace ostra
