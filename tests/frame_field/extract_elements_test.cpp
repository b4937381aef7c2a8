#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame_field/frame_field_parameterization.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/mesh/edged_curve.h"
#include "platform/core/mesh/solid_mesh.h"
#include "platform/core/mesh/surface_mesh.h"
#include "platform/core/model/brep_topology_check.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

class ExtractElementsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }
};

// Identity frames and a metric dividing the boxes: the element model is the
// lattice of the target size, with every feature meshed and conforming.
TEST_F(ExtractElementsTest, IdentityFramesGiveTheLatticeModel) {
    auto brep = create_tetrahedral_box_model({{2, 2, 2}, 2, 0.5, BoxInternalLine::none});
    FrameField field{brep};
    const ConstantMetric<3> metric{0.25};
    FrameFieldParameterization parameterization{field, metric};
    parameterization.compute_parameterization();
    const auto elements = parameterization.extract_elements();
    const auto& model = elements.brep;

    EXPECT_THAT(check_brep_topology(model), testing::IsEmpty());
    ASSERT_EQ(model.nb_blocks(), 2u);
    for (const auto& block : model.blocks()) EXPECT_EQ(block.mesh().nb_polyhedra(), 64u);
    for (const auto& corner : model.corners()) EXPECT_EQ(corner.mesh().nb_vertices(), 1u);
    index_t edges = 0, quadrangles = 0;
    for (const auto& line : model.lines()) edges += line.mesh().nb_edges();
    for (const auto& surface : model.surfaces()) {
        quadrangles += surface.mesh().nb_polygons();
        // Oriented as the input surface: every quadrangle's normal points
        // along the input surface's.
        const auto& input = brep.surface(
            elements.component_mapping.mapping("Surface").out_to_in(surface.id()));
        const auto input_normal = input.mesh().polygon_normal(0).value();
        for (index_t p = 0; p < surface.mesh().nb_polygons(); ++p) {
            EXPECT_GT(surface.mesh().polygon_normal(p).value().dot(input_normal), 0.9);
        }
    }
    // 20 lines of length 1 (4 edges each), 11 unit squares (16 quadrangles each).
    EXPECT_EQ(edges, 20u * 4);
    EXPECT_EQ(quadrangles, 11u * 16);
    EXPECT_EQ(elements.line_host_mappings.size(), model.nb_lines());
    EXPECT_EQ(elements.surface_host_mappings.size(), model.nb_surfaces());
    EXPECT_EQ(elements.block_host_mappings.size(), model.nb_blocks());
}

// No cell hexahedra; an internal line still gets its well, whose hexahedra
// take the line's block as there is no other hexahedron to take one from.
TEST_F(ExtractElementsTest, OnlyWellsBeforeTheParameterization) {
    for (const auto line : {BoxInternalLine::none, BoxInternalLine::along_z}) {
        auto brep = create_tetrahedral_box_model({{2, 2, 3}, 1, 1., line});
        FrameField field{brep};
        const ConstantMetric<3> metric{0.5};
        const FrameFieldParameterization parameterization{field, metric};
        const auto elements = parameterization.extract_elements();
        const auto& block = *brep.blocks().begin();
        index_t nb_wells = 0;
        for (const auto& internal : brep.internal_lines(block)) {
            nb_wells += internal.mesh().nb_edges();
        }
        ASSERT_EQ(elements.brep.nb_blocks(), 1u);
        EXPECT_EQ(elements.brep.blocks().begin()->mesh().nb_polyhedra(), nb_wells);
    }
}

}  // namespace
}  // namespace ostra
