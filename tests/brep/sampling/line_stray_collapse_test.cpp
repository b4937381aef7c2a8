#include "brep/sampling/line_stray_collapse.h"

#include <gtest/gtest.h>

#include "brep/ostra_hybrid_brep_library.h"
#include "brep/sampling/corner_line_sampling.h"
#include "brep/sampling/stray_vertex_collapse.h"
#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/component_type.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra::internal {
namespace {

// A box of 3 x 1 x 1 unit cells whose element model is the same box in one
// cell: the four lines along x keep two old vertices between the vertices
// standing for their element edge's ends; the other lines are one edge each.
class LineStrayCollapseTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }

    LineStrayCollapseTest() {
        auto& corners = elements_.component_mapping.mapping_or_create("Corner");
        auto element_corner = elements_.brep.corners().begin();
        for (const auto& corner : model_.corners())
            corners.map(corner.id(), (element_corner++)->id());
        sample_corners(data_);
    }

    // The element line edges whose ends are joined by one line edge.
    index_t nb_whole_edges() {
        index_t nb_whole = 0;
        const auto& mapping = data_.unique_vertices_mapping();
        for (const auto& line : elements_.brep.lines()) {
            const auto [a, b] = line.mesh().edge_vertices(0);
            const auto from = data_.modifier().updated_unique_vertex(mapping.in_to_out(
                elements_.brep.unique_vertex({line.component_id(), a})));
            const auto to = data_.modifier().updated_unique_vertex(mapping.in_to_out(
                elements_.brep.unique_vertex({line.component_id(), b})));
            const auto between = line_vertices_between(model_, *from, *to, 1);
            nb_whole += between && between->empty() ? 1 : 0;
        }
        return nb_whole;
    }

    // An old vertex of a line along x.
    index_t line_interior_vertex() const {
        for (const auto& line : model_.lines()) {
            if (line.mesh().nb_vertices() > 2)
                return model_.unique_vertex({line.component_id(), 1});
        }
        return NO_ID;
    }

    BRep model_{create_tetrahedral_box_model({.block_cells = {3, 1, 1}})};
    ExtractedElements elements_{
        create_tetrahedral_box_model({.block_cells = {1, 1, 1}, .cell_size = 3.}),
        {},
        {},
        {},
        {}};
    const ConstantMetric<3> metric_{1.};
    HybridSamplingData<BRep> data_{model_, metric_, elements_};
};

TEST_F(LineStrayCollapseTest, OldVerticesBetweenElementEdgeEndsGo) {
    EXPECT_EQ(nb_whole_edges(), 8);
    EXPECT_EQ(collapse_line_strays(data_, 2), 0);
    EXPECT_EQ(nb_whole_edges(), 8);
    EXPECT_EQ(collapse_line_strays(data_, 3), 4);
    EXPECT_EQ(nb_whole_edges(), 12);
}

TEST_F(LineStrayCollapseTest, OldVerticesGoIntoTheNearerEnd) {
    // The old vertices of a line along x stand at x = 1 and x = 2 between
    // ends at x = 0 and x = 3: each goes into the end one unit away.
    const auto old_vertex = line_interior_vertex();
    const auto line =
        model_.component_mesh_vertices(old_vertex, ComponentType::line())[0];
    const auto& mesh = model_.line(line.component_id.id()).mesh();
    std::vector<std::pair<index_t, Point<3>>> old_vertices;
    for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
        const auto unique = model_.unique_vertex({line.component_id, v});
        if (model_.component_mesh_vertices(unique, ComponentType::corner()).empty())
            old_vertices.emplace_back(unique, mesh.point(v));
    }
    ASSERT_EQ(old_vertices.size(), 2);
    EXPECT_EQ(collapse_line_strays(data_, 3), 4);
    for (const auto& [vertex, point] : old_vertices) {
        const auto end = data_.modifier().updated_unique_vertex(vertex);
        ASSERT_TRUE(end);
        EXPECT_NEAR(
            point_point_distance(point, detail::unique_vertex_point(model_, *end)), 1.,
            1e-9);
    }
}

TEST_F(LineStrayCollapseTest, SampledVerticesStay) {
    // A vertex a sampler placed is no stray: its edge is left whole as it is.
    const auto sampled = line_interior_vertex();
    data_.tag_unique_vertices({sampled});
    EXPECT_EQ(collapse_line_strays(data_, 3), 3);
    EXPECT_EQ(data_.modifier().updated_unique_vertex(sampled), sampled);
    EXPECT_FALSE(model_.component_mesh_vertices(sampled, ComponentType::line()).empty());
}

}  // namespace
}  // namespace ostra::internal
