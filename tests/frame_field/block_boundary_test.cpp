#include "frame_field/block_boundary.h"

#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra::detail {
namespace {

// Two blocks of side 1 along x: the interface x = 1 bounds both (but not the
// solid), the facets inside a block bound nothing.
TEST(BlockBoundary, OuterFacesAndTheInterfaceBetweenBlocks) {
    OstraHybridFrameFieldLibrary::initialize();
    auto brep = create_tetrahedral_box_model({{2, 2, 2}, 2, 0.5, BoxInternalLine::none});
    const FrameField field{brep};
    const BlockBoundary blocks{field};
    const BlockBoundary solid{field, BoundaryFacets::of_solid};
    const struct {
        Point3D point;
        double to_blocks;
        double to_solid;
    } cases[]{
        {Point3D{{0.5, 0.5, 0.5}}, 0.5, 0.5},     // the first block's centre
        {Point3D{{1., 0.5, 0.5}}, 0., 0.5},       // on the interface
        {Point3D{{1.2, 0.4, 0.6}}, 0.2, 0.4},     // nearer the interface than the outside
        {Point3D{{0.5, 0.5, 0.05}}, 0.05, 0.05},  // under the bottom face
        {Point3D{{-1., 0.5, 0.5}}, 1., 1.},       // outside
    };
    for (const auto& [point, to_blocks, to_solid] : cases) {
        EXPECT_NEAR(blocks.distance(point), to_blocks, 1e-12) << point[0];
        EXPECT_NEAR(solid.distance(point), to_solid, 1e-12) << point[0];
    }
}

}  // namespace
}  // namespace ostra::detail
