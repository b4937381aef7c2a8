/*
 * Tests FrameField construction from a BRep and the scaling of its frames. Construction must
 * reject blocks not meshed with tetrahedra and unmeshed blocks, must give a model with no blocks
 * one default frame per unique vertex, and must merge refined blocks into one solid indexed by
 * unique vertex. The remaining tests apply a metric, its inverse and normalization, and check the
 * error from a zero direction. expect_error requires an OstraHybridFrameFieldException carrying
 * the exact message.
 */
#include "frame_field/frame_field.h"

#include <gtest/gtest.h>

#include "frame_field/ostra_hybrid_frame_field_exception.h"
#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/component_mesh_conversion.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra {
namespace {

class FrameFieldTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }

    // Box model with the given cells per axis and number of blocks.
    static BRep box(index_t cells, index_t nb_blocks) {
        TetrahedralBoxModelOptions options;
        options.block_cells = {cells, cells, cells};
        options.nb_blocks = nb_blocks;
        return create_tetrahedral_box_model(options);
    }
};

void expect_error(BRep& brep, const std::string& message) {
    try {
        // The constructor must throw; reaching the next line means no error was raised.
        FrameField field{brep};
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const OstraHybridFrameFieldException& error) {
        EXPECT_EQ(error.what(), message);
    }
}

TEST_F(FrameFieldTest, RejectsBlocksThatAreNotMeshedWithTetrahedra) {
    auto hybrid = box(1, 2);
    BRepBuilder builder{hybrid};
    // Only the first block is converted to a hybrid mesh, so the second stays tetrahedral.
    convert_block_mesh(hybrid, builder, *hybrid.blocks().begin(), "HybridSolid3D");
    // Counted before the failing construction, so the later check shows the failed constructor
    // left the other block's tetrahedra unchanged.
    const auto nb_tetrahedra = (++hybrid.blocks().begin())->mesh().nb_polyhedra();
    expect_error(hybrid, "[FrameField] Only Blocks with TetrahedralSolid3D are supported");
    EXPECT_EQ((++hybrid.blocks().begin())->mesh().nb_polyhedra(), nb_tetrahedra);

    auto empty = box(1, 1);
    // A block added without a mesh.
    BRepBuilder{empty}.add_block();
    expect_error(empty, "[FrameField] Only meshed Blocks are supported");
}

TEST_F(FrameFieldTest, ModelWithoutBlocksGivesVerticesOnly) {
    BRep brep;
    // Five unique vertices and no components at all.
    BRepBuilder{brep}.create_unique_vertices(5);
    const FrameField field{brep};
    EXPECT_EQ(field.solid().nb_vertices(), 5u);
    EXPECT_EQ(field.solid().nb_polyhedra(), 0u);
    // Each vertex gets the default frame.
    for (index_t v = 0; v < 5; ++v) EXPECT_EQ(field.frame(v), Frame<3>{});
}

// After refinement no tetrahedron keeps two corner vertices, three line
// vertices or four surface vertices, and the solid lists the blocks'
// tetrahedra block after block.
TEST_F(FrameFieldTest, RefinesNextToFeaturesAndMergesBlocks) {
    auto brep = box(2, 2);
    const FrameField field{brep};
    // Sum of the tetrahedra of earlier blocks: if the first block has n tetrahedra, tetrahedron t
    // of the second is solid polyhedron n + t.
    index_t offset = 0;
    for (const auto& block : brep.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            index_t corners = 0, lines = 0, surfaces = 0;
            for (local_index_t v = 0; v < 4; ++v) {
                const auto unique =
                    brep.unique_vertex({block.component_id(), mesh.polyhedron_vertex({t, v})});
                corners += brep.has_component_mesh_vertices(unique, ComponentType::corner());
                lines += brep.has_component_mesh_vertices(unique, ComponentType::line());
                surfaces += brep.has_component_mesh_vertices(unique, ComponentType::surface());
                // Solid vertex indices are unique vertex indices, so vertices shared between
                // blocks are merged.
                EXPECT_EQ(field.solid().polyhedron_vertex({offset + t, v}), unique);
            }
            EXPECT_LT(corners, 2u);
            EXPECT_LT(lines, 3u);
            EXPECT_LT(surfaces, 4u);
            // block_element maps each solid tetrahedron back to its block and local index.
            EXPECT_EQ(field.block_element(offset + t), (MeshElement{block.id(), t}));
        }
        offset += mesh.nb_polyhedra();
    }
    EXPECT_EQ(field.solid().nb_polyhedra(), offset);
    EXPECT_EQ(field.solid().nb_vertices(), brep.nb_unique_vertices());
    // Blocks are glued through their shared surface.
    index_t border_facets = 0;
    for (index_t t = 0; t < field.solid().nb_polyhedra(); ++t) {
        for (local_index_t f = 0; f < 4; ++f) {
            border_facets += field.solid().is_polyhedron_facet_on_border({t, f});
        }
    }
    index_t surface_polygons = 0;
    for (const auto& surface : brep.surfaces()) {
        // A surface with one incident block is on the model boundary; the shared surface has two
        // blocks, so its polygons are not border facets of the merged solid.
        if (brep.incidences(surface).size() == 1) surface_polygons += surface.mesh().nb_polygons();
    }
    EXPECT_EQ(border_facets, surface_polygons);
}

TEST_F(FrameFieldTest, MetricScalesEveryDirection) {
    auto brep = box(1, 1);
    FrameField field{brep};
    const ConstantMetric<3> metric{2.};
    const auto lengths_are = [&field](double expected) {
        for (index_t v = 0; v < field.solid().nb_vertices(); ++v) {
            for (local_index_t d = 0; d < 3; ++d) {
                ASSERT_NEAR(field.frame(v).direction(d).length(), expected, 1e-12);
            }
        }
    };
    // Vertex 0 starts at length 7, yet afterwards every direction has length 2 and then 0.5, so
    // each call sets lengths from the metric instead of multiplying the previous ones.
    field.set_frame(0, Frame<3>{}.rescale(7.));
    field.apply_metric(metric);
    lengths_are(2.);
    field.apply_inverse_metric(metric);
    lengths_are(0.5);
    field.normalize();
    lengths_are(1.);
}

TEST_F(FrameFieldTest, ZeroDirectionFailsAfterTheLoop) {
    auto brep = box(1, 1);
    FrameField field{brep};
    Frame<3> flat;
    // A zero second direction at vertex 3, which normalize cannot divide by its length.
    flat.set_direction(1, Vector<3>{});
    field.set_frame(3, flat);
    try {
        field.normalize();
        FAIL();
    } catch (const OpenOstraException& error) {
        EXPECT_STREQ(error.what(),
                     "[Point::operator/] Cannot divide Point by something close to zero");
    }
}

}  // namespace
}  // namespace ostra
