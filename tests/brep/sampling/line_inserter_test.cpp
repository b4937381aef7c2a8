/*
 * Tests LineInserter::insert_point on a box line with two edges. The point is given with a list of
 * candidate edges. It may snap to a close existing vertex and keep the list, split the first edge
 * that takes it and return an updated list, or fall on no edge and return NO_ID with no
 * candidates.
 */
#include "brep/sampling/line_inserter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra::internal {
namespace {

using testing::ElementsAre;

// A box of 2 x 1 x 1 unit cells: its lines along x have two edges.
class LineInserterTest : public testing::Test {
protected:
    // Picks the first line with two edges; line stays null if there is none.
    LineInserterTest() {
        for (const auto& candidate : model.lines()) {
            if (candidate.mesh().nb_edges() == 2) {
                line = &candidate;
                break;
            }
        }
    }

    Point<3> edge_point(index_t edge, double along) const {
        const auto segment = line->mesh().segment(edge);
        // along = 0 gives the edge's first vertex, 1 its second, and 0.5 the midpoint.
        return segment.vertex(0) + (segment.vertex(1) - segment.vertex(0)) * along;
    }

    BRep model{create_tetrahedral_box_model({{2, 1, 1}, 1, 1., BoxInternalLine::none})};
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    const Line3D* line{nullptr};
};

TEST_F(LineInserterTest, SnapsToAVertexCloseEnoughWithoutAddingOne) {
    LineInserter inserter{model, modifier, *line};
    // Edge 1's second vertex, which the point at 0.999 along that edge lies close to.
    const auto vertex = line->mesh().edge_vertex({1, 1});
    const auto inserted =
        inserter.insert_point(edge_point(1, 0.999), std::vector<index_t>{1, 0});
    EXPECT_EQ(inserted.vertex, vertex);
    // After a snap, the candidates come back unchanged and no vertex is added.
    EXPECT_THAT(inserted.candidates, ElementsAre(1, 0));
    EXPECT_EQ(line->mesh().nb_vertices(), 3);
    EXPECT_THAT(inserter.new_unique_vertices(),
                ElementsAre(model.unique_vertex({line->component_id(), vertex})));
}

TEST_F(LineInserterTest, SplitsTheFirstEdgeThatTakesThePoint) {
    LineInserter inserter{model, modifier, *line};
    const auto nb_unique_vertices = model.nb_unique_vertices();
    // Edge 1 refuses a point of edge 0 and stays first; the new edges around
    // the vertex follow.
    const auto inserted =
        inserter.insert_point(edge_point(0, 0.5), std::vector<index_t>{1, 0});
    // The line's vertices were 0 to 2, so the new one is 3. Edge 0 is split and made inactive, and
    // the two edges that replace it are numbered 2 and 3.
    EXPECT_EQ(inserted.vertex, 3);
    EXPECT_THAT(inserted.candidates, ElementsAre(1, 2, 3));
    EXPECT_FALSE(modifier.is_edge_active(*line, 0));
    // The new vertex gets the next unique vertex number.
    EXPECT_THAT(inserter.new_unique_vertices(), ElementsAre(nb_unique_vertices));
    EXPECT_EQ(model.unique_vertex({line->component_id(), 3}), nb_unique_vertices);
}

TEST_F(LineInserterTest, APointNoEdgeTakesLeavesNoCandidates) {
    LineInserter inserter{model, modifier, *line};
    const auto inserted = inserter.insert_point(
        edge_point(0, 0.5) + Point<3>{{0, 0.5, 0}}, std::vector<index_t>{0, 1});
    EXPECT_EQ(inserted.vertex, NO_ID);
    EXPECT_TRUE(inserted.candidates.empty());
    // An empty candidate list also yields NO_ID.
    EXPECT_EQ(inserter.insert_point(edge_point(0, 0.5), {}).vertex, NO_ID);
    EXPECT_TRUE(inserter.new_unique_vertices().empty());
    EXPECT_EQ(line->mesh().nb_vertices(), 3);
}

}  // namespace
}  // namespace ostra::internal
