#include "frame_field/straddling_hexes.h"

#include <string>

#include <gtest/gtest.h>

#include "frame_field/element_model_jacobian.h"
#include "frame_field/hexes_to_brep.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/io/brep_file.h"
#include "platform/remeshing/constant_metric.h"
#include "tests/frame_field/hex_set_fixture.h"

namespace ostra::detail {
namespace {

// The L-shaped plate of the samples (1 x 1 x 0.3, through holes of radius
// 0.08 at (0.75, 0.2) and (0.15, 0.75)), with frames of length 0.1: the
// element model takes vertices within 0.02 of a feature onto it.
class StraddlingHexesTest : public ::testing::Test {
protected:
    StraddlingHexesTest()
        : brep_{(OstraHybridFrameFieldLibrary::initialize(),
                 load_brep_file(std::string{OSTRA_DATA_DIR} + "/l_part.msh"))},
          field_{brep_} {
        field_.apply_metric(ConstantMetric<3>{0.1});
    }

    const uuid& block() const { return brep_.blocks().begin()->id(); }

    BRep brep_;
    FrameField field_;
};

const Vector3D side_x{{0.1, 0., 0.}};
const Vector3D side_z{{0., 0., 0.1}};

// Hexahedra 0.1 x 0.2 x 0.1 with corners 0.03 or more from every surface:
// the one at x = 0.6 has its edges at x = 0.7 across the hole at (0.75, 0.2)
// (0.03 deep, 15 % of their length); the one at x = 0.4 lies in the plate.
// The third has a facet on the other hole's wall, whose corners the element
// model takes onto the wall: the facet's edges cut into the hole by their
// sagitta (0.011, 13 % of their length) but are chords of the surface.
TEST_F(StraddlingHexesTest, FindsTheHexahedronAcrossAHoleOnly) {
    const Vector3D long_y{{0., 0.2, 0.}};
    auto set = hex_set({{Point3D{{0.6, 0.1, 0.1}}, side_x, long_y, side_z},
                        {Point3D{{0.4, 0.1, 0.1}}, side_x, long_y, side_z},
                        {Point3D{{0.11, 0.6007, 0.1}}, Vector3D{{0.08, 0., 0.}},
                         Vector3D{{0., 0.08, 0.}}, side_z}},
                       block());
    const auto elements = build_element_model(field_, std::move(set));
    StraddlingHexes straddling{field_, 0.025};
    EXPECT_EQ(straddling.find(elements, block()),
              (std::vector<bool>{true, false, false}));
    // With a departure allowed deeper than the crossing, none straddles.
    StraddlingHexes lenient{field_, 0.2};
    EXPECT_EQ(lenient.find(elements, block()), (std::vector<bool>{false, false, false}));
}

// A hexahedron left out of the element model takes its own vertices along;
// the one beside it stays, with its block.
TEST_F(StraddlingHexesTest, ElementModelLeavesTheStraddlingHexahedronOut) {
    const Vector3D long_y{{0., 0.2, 0.}};
    auto set = hex_set({{Point3D{{0.6, 0.1, 0.1}}, side_x, long_y, side_z},
                        {Point3D{{0.4, 0.1, 0.1}}, side_x, long_y, side_z}},
                       block());
    const auto elements =
        build_element_model_above(field_, set, {.max_departure_share = 0.025});

    const auto& mesh =
        elements.brep
            .block(elements.component_mapping.mapping("Block").in_to_out(block()))
            .mesh();
    EXPECT_EQ(mesh.nb_polyhedra(), 1u);
    ASSERT_EQ(set.hexes->nb_polyhedra(), 1u);
    EXPECT_EQ(set.hexes->nb_vertices(), 8u);
    EXPECT_EQ(set.hexes->point(set.hexes->polyhedron_vertex({0, 0})),
              (Point3D{{0.4, 0.1, 0.1}}));
    EXPECT_EQ(set.hex_blocks.in_to_out(0), std::vector<uuid>{block()});
}

}  // namespace
}  // namespace ostra::detail
