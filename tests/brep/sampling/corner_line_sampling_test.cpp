/*
 * Tests sample_corners followed by sample_lines on a box of 3 x 1 x 1 cells with a constant metric
 * of 0.25. In the first case the element model is a copy of the box, so element vertices snap onto
 * model vertices and nothing new is sampled. In the second the element lines are empty, so each
 * line is sampled by the metric alone. In the third a corner is removed, and sampling must throw
 * and leave the data's mutex free.
 */
#include "brep/sampling/corner_line_sampling.h"

#include <gtest/gtest.h>

#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/ostra_hybrid_brep_library.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/constant_metric.h"

namespace ostra::internal {
namespace {

const TetrahedralBoxModelOptions BOX{{3, 1, 1}, 1, 1., BoxInternalLine::none};

// Elements whose element model is a second copy of the box: every element
// corner and line vertex stands on a model vertex, and each element line
// vertex is hosted by the model line edges that hold it.
ExtractedElements copied_elements(const BRep& model) {
    // The element BRep is built with the same options as the model. Corners and lines are paired
    // in iteration order, so matching elements assumes both models list them alike.
    ExtractedElements elements{create_tetrahedral_box_model(BOX), {}, {}, {}, {}};
    auto& corners = elements.component_mapping.mapping_or_create("Corner");
    auto element_corner = elements.brep.corners().begin();
    for (const auto& corner : model.corners())
        corners.map(corner.id(), (element_corner++)->id());
    auto& lines = elements.component_mapping.mapping_or_create("Line");
    auto element_line = elements.brep.lines().begin();
    for (const auto& line : model.lines()) {
        lines.map(line.id(), element_line->id());
        // In the copy, line vertex and edge numbers equal the model's. An inner vertex is mapped
        // to both edges that hold it, and an end vertex to its one edge.
        auto& host = elements.line_host_mappings[element_line->id()];
        for (index_t edge = 0; edge < line.mesh().nb_edges(); ++edge) {
            for (const auto vertex : line.mesh().edge_vertices(edge))
                host.map(vertex, edge);
        }
        ++element_line;
    }
    return elements;
}

// Elements with one empty line per model line and nothing else: no element
// vertex to insert, so the lines are sampled between their corners.
ExtractedElements empty_elements(const BRep& model) {
    ExtractedElements elements;
    BRepBuilder builder{elements.brep};
    // The corner mapping exists but stays empty.
    elements.component_mapping.mapping_or_create("Corner");
    auto& lines = elements.component_mapping.mapping_or_create("Line");
    for (const auto& line : model.lines()) {
        const auto element_line = builder.add_line();
        lines.map(line.id(), element_line);
        // operator[] leaves an empty host mapping for each element line.
        elements.line_host_mappings[element_line];
    }
    return elements;
}

class CornerLineSamplingTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridBRepLibrary::initialize(); }

    bool all_line_vertices_tagged(HybridSamplingData<BRep>& data) const {
        for (const auto& line : model.lines()) {
            for (index_t vertex = 0; vertex < line.mesh().nb_vertices(); ++vertex) {
                if (!data.is_vertex_tagged(
                        model.unique_vertex({line.component_id(), vertex}))) {
                    return false;
                }
            }
        }
        return true;
    }

    BRep model{create_tetrahedral_box_model(BOX)};
    const ConstantMetric<3> metric{0.25};
};

TEST_F(CornerLineSamplingTest,
       ElementVerticesOnModelVerticesSnapAndLeaveNothingToSample) {
    const auto elements = copied_elements(model);
    // Counted before sampling to show that no unique vertex is added.
    const auto nb_unique_vertices = model.nb_unique_vertices();
    HybridSamplingData<BRep> data{model, metric, elements};
    sample_corners(data);
    sample_lines(data);
    // Every stretch between tagged vertices is an element edge: the metric,
    // four times finer than the edges, sampled none of them.
    EXPECT_EQ(data.model().brep().nb_unique_vertices(), nb_unique_vertices);
    EXPECT_TRUE(all_line_vertices_tagged(data));
    for (const auto& line : elements.brep.lines()) {
        for (index_t vertex = 0; vertex < line.mesh().nb_vertices(); ++vertex) {
            const auto element_vertex =
                elements.brep.unique_vertex({line.component_id(), vertex});
            const auto& mapping = data.unique_vertices_mapping();
            ASSERT_TRUE(mapping.has_mapping_input(element_vertex));
            // The mapped unique vertex is followed to its first line mesh vertex, which must stand
            // exactly on the element line's vertex.
            const auto sampled_vertex = model.component_mesh_vertices(
                mapping.in_to_out(element_vertex), ComponentType::line())[0];
            const auto& sampled_line = model.line(sampled_vertex.component_id.id());
            EXPECT_EQ(
                point_point_distance(sampled_line.mesh().point(sampled_vertex.vertex),
                                     line.mesh().point(vertex)),
                0.);
        }
    }
}

TEST_F(CornerLineSamplingTest, StretchesNoElementEdgeCoversAreSampledByTheMetric) {
    const auto elements = empty_elements(model);
    HybridSamplingData<BRep> data{model, metric, elements};
    sample_corners(data);
    sample_lines(data);
    EXPECT_TRUE(all_line_vertices_tagged(data));
    // No element vertex was inserted, so the mapping has no input.
    EXPECT_EQ(data.unique_vertices_mapping().size_in(), 0);
    for (const auto& line : model.lines()) {
        double length = 0;
        index_t nb_active = 0;
        for (index_t edge = 0; edge < line.mesh().nb_edges(); ++edge) {
            // Split edges become inactive, so only the active edges make up the sampled line.
            if (!data.modifier().is_edge_active(line, edge)) continue;
            ++nb_active;
            length += line.mesh().edge_length(edge);
            EXPECT_NEAR(line.mesh().edge_length(edge), 0.25, 1e-9);
        }
        EXPECT_EQ(nb_active, static_cast<index_t>(std::lround(length / 0.25)));
    }
}

TEST_F(CornerLineSamplingTest, AStretchEndingAtAnUntaggedFreeEndFails) {
    // Without this corner, one line end is an untagged free end.
    BRepBuilder{model}.remove_corner(*model.corners().begin());
    const auto elements = empty_elements(model);
    HybridSamplingData<BRep> data{model, metric, elements};
    sample_corners(data);
    try {
        sample_lines(data);
        ADD_FAILURE() << "no exception";
    } catch (const OstraHybridBRepException& error) {
        EXPECT_STREQ(error.what(),
                     "[LineSampler:part_extremity] Cannot find next vertex");
        EXPECT_EQ(error.code(), 1);
    }
    // The lock succeeds only if sampling released the mutex despite throwing. It is unlocked again
    // right after.
    EXPECT_TRUE(data.mutex().try_lock());
    data.mutex().unlock();
}

}  // namespace
}  // namespace ostra::internal
