#include "frame_field/element_model_jacobian.h"

#include <gtest/gtest.h>

#include "frame_field/hexes_filter.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "tests/frame_field/hex_set_fixture.h"

namespace ostra::detail {
namespace {

// In the unit cube with identity frames of unit length (features taken within
// 0.2), a sheared hexahedron (scaled Jacobian 0.56) with two corners 0.15
// from the face x = 0 has them moved onto it by the element model, which
// shears it further (0.45); a cube further in keeps its shape. Only the
// sheared one is left out, of the model and of the set.
TEST(ElementModelJacobian, LeavesOutHexahedraFoldedOntoFeatures) {
    OstraHybridFrameFieldLibrary::initialize();
    auto brep = create_tetrahedral_box_model({{1, 1, 1}, 1, 1., BoxInternalLine::none});
    const FrameField field{brep};
    const auto& block = brep.blocks().begin()->id();
    const Vector3D side_y{{0., 0.3, 0.}};
    auto set = hex_set({{Point3D{{0.15, 0.3, 0.3}}, Vector3D{{0.15, 0., 0.}}, side_y,
                         Vector3D{{0.44, 0., 0.3}}},
                        {Point3D{{0.3, 0.3, 0.3}}, Vector3D{{0.3, 0., 0.}}, side_y,
                         Vector3D{{0., 0., 0.3}}}},
                       block);
    ASSERT_GT(hex_scaled_jacobian(*set.hexes, 0), 0.55);
    const auto elements = build_element_model_above(field, set, {.min_jacobian = 0.5});

    const auto& mesh =
        elements.brep.block(elements.component_mapping.mapping("Block").in_to_out(block))
            .mesh();
    ASSERT_EQ(mesh.nb_polyhedra(), 1u);
    EXPECT_NEAR(hex_scaled_jacobian(mesh, 0), 1., 1e-12);
    ASSERT_EQ(set.hexes->nb_polyhedra(), 1u);
    EXPECT_EQ(set.hexes->nb_vertices(), 8u);
    EXPECT_EQ(set.hexes->point(set.hexes->polyhedron_vertex({0, 0})),
              (Point3D{{0.3, 0.3, 0.3}}));
    EXPECT_EQ(set.hex_blocks.in_to_out(0), std::vector<uuid>{block});
}

}  // namespace
}  // namespace ostra::detail
