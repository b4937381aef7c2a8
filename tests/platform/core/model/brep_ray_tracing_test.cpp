/*
 * Tests BRepRayTracing::is_point_inside_block on two adjacent boxes of tetrahedra built by the
 * fixture. Random points are compared with the boxes' extents, and hand-picked points cover rays
 * that can meet the mesh in degenerate ways (through vertices, along edges and planes, on the
 * shared face) as well as points just outside. A point on a block's boundary counts as inside it,
 * so a point on the shared face is in both blocks.
 */
#include "platform/core/model/brep_ray_tracing.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// Two blocks of 2 x 2 x 2 unit cells: [0, 2] x [0, 2] x [0, 2] and
// [2, 4] x [0, 2] x [0, 2].
class BRepRayTracingTest : public ::testing::Test {
protected:
    // Blocks are reached by position in the model's iteration order, which the tests take as the
    // first box, then the second.
    const Block3D& block(index_t position) const {
        auto block = model_.blocks().begin();
        std::advance(block, position);
        return *block;
    }

    // Declared before tracing_, so the model is built before the tracer that is constructed from
    // it.
    BRep model_{create_tetrahedral_box_model({{2, 2, 2}, 2, 1., BoxInternalLine::none})};
    BRepRayTracing tracing_{model_};
};

TEST_F(BRepRayTracingTest, RandomPointsAgreeWithTheBoxes) {
    // The fixed seed keeps the 300 points the same on every run.
    std::mt19937 generator{7};
    // Samples reach 1 beyond the boxes on every side, so outside points are tested too.
    std::uniform_real_distribution<double> along_x{-1., 5.};
    std::uniform_real_distribution<double> across{-1., 3.};
    for (int sample = 0; sample < 300; ++sample) {
        const Point3D point{{along_x(generator), across(generator), across(generator)}};
        // Strict bounds leave boundary points out, which random doubles almost never hit.
        const bool in_section =
            point[1] > 0 && point[1] < 2 && point[2] > 0 && point[2] < 2;
        EXPECT_EQ(tracing_.is_point_inside_block(point, block(0)),
                  in_section && point[0] > 0 && point[0] < 2)
            << point.string();
        EXPECT_EQ(tracing_.is_point_inside_block(point, block(1)),
                  in_section && point[0] > 2 && point[0] < 4)
            << point.string();
    }
}

TEST_F(BRepRayTracingTest, GridAlignedAndBoundaryPoints) {
    struct Case {
        Point3D point;
        bool in_first;
        bool in_second;
    };
    const std::vector<Case> cases{
        // Mesh vertices inside, whose rays run along mesh edges and planes.
        {Point3D{{1., 1., 1.}}, true, false},
        {Point3D{{3., 1., 1.}}, false, true},
        {Point3D{{1., 1.5, 0.5}}, true, false},
        // On the shared surface, on a boundary vertex, on a box edge.
        {Point3D{{2., 0.5, 1.5}}, true, true},
        {Point3D{{2., 1., 1.}}, true, true},
        {Point3D{{4., 0., 1.}}, false, true},
        // Just outside, level with boundary vertices.
        {Point3D{{-1e-12, 1., 1.}}, false, false},
        {Point3D{{1., 2. + 1e-12, 1.}}, false, false},
        {Point3D{{5., 1., 1.}}, false, false}};
    for (const auto& [point, in_first, in_second] : cases) {
        EXPECT_EQ(tracing_.is_point_inside_block(point, block(0)), in_first)
            << point.string();
        EXPECT_EQ(tracing_.is_point_inside_block(point, block(1)), in_second)
            << point.string();
    }
}

// A block of another BRep is refused rather than traced.
TEST_F(BRepRayTracingTest, BlockOfAnotherModelThrows) {
    BRep other;
    const auto id = BRepBuilder{other}.add_block();
    EXPECT_THROW(tracing_.is_point_inside_block(Point3D{}, other.block(id)),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
