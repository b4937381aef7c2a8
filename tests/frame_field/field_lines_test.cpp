#include "frame_field/field_lines.h"

#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

class FieldLinesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }
};

// One tetrahedron in a block with no feature: every vertex is on the border.
TEST_F(FieldLinesTest, SolidOfBorderVerticesOnlyGivesNoLine) {
    BRep brep;
    BRepBuilder builder{brep};
    const auto id = builder.add_block();
    auto& block = builder.modifiable_block(id);
    auto mesh_builder =
        TetrahedralSolidBuilder<3>::create(dynamic_cast<TetrahedralSolid<3>&>(block.modifiable_mesh()));
    const std::array<Point3D, 4> points{Point3D{}, Point3D{{1., 0., 0.}}, Point3D{{0., 1., 0.}},
                                        Point3D{{0., 0., 1.}}};
    builder.create_unique_vertices(4);
    for (index_t v = 0; v < 4; ++v) {
        mesh_builder->create_point(points[v]);
        builder.set_unique_vertex({block.component_id(), v}, v);
    }
    mesh_builder->create_tetrahedron({0, 1, 2, 3});
    const FrameField field{brep};
    EXPECT_EQ(FieldLines{field}.compute_lines()->nb_edges(), 0u);
}

// Axis-aligned frames in a large box: lines of 11 points and 10 edges along
// the axes, steps of half the mean edge length times the frame length, and a
// second call finds every seed covered or failing again.
TEST_F(FieldLinesTest, LinesFollowTheAxesWithStepsScaledByTheFrames) {
    std::vector<double> steps;
    for (const double scale : {1., 0.5}) {
        auto brep = create_tetrahedral_box_model({{12, 12, 12}, 1, 1., BoxInternalLine::none});
        FrameField field{brep};
        for (index_t v = 0; v < field.solid().nb_vertices(); ++v) {
            field.set_frame(v, Frame<3>{}.rescale(scale));
        }
        FieldLines lines{field};
        const auto curve = lines.compute_lines();
        ASSERT_GT(curve->nb_edges(), 0u);
        ASSERT_EQ(curve->nb_vertices(), curve->nb_edges() / 10 * 11);
        double step = 0;
        for (index_t e = 0; e < curve->nb_edges(); ++e) {
            const auto [a, b] = curve->edge_vertices(e);
            EXPECT_EQ(b, a + 1);
            const Vector3D segment{curve->point(a), curve->point(b)};
            if (step == 0) step = segment.length();
            EXPECT_NEAR(segment.length(), step, 1e-9);
            // Along one axis only.
            index_t nonzero = 0;
            for (local_index_t k = 0; k < 3; ++k) nonzero += std::fabs(segment[k]) > 1e-9;
            EXPECT_EQ(nonzero, 1u);
        }
        steps.push_back(step);
        EXPECT_EQ(lines.compute_lines()->nb_edges(), 0u);
    }
    EXPECT_NEAR(steps[0], 2. * steps[1], 1e-9);
}

}  // namespace
}  // namespace ostra
