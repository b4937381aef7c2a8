/*
 * Tests internal::sample_line_step, which places points on a stretch of a model line between two
 * end edge-vertices so that the pieces have equal metric length. LineStretch builds a sampling of
 * a 4 x 1 x 1 box at a given target length. It takes as the stretch's ends the two line vertices
 * that touch only one edge. The tests check where the cuts fall, that short stretches get no
 * point, and that a walk given an end it never reaches throws.
 */
#include "platform/remeshing/sample_line_step.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "tests/platform/remeshing/box_sampling_fixture.h"

namespace ostra {
namespace {

// The first line of a box of 4 x 1 x 1 cells of 0.5: along x, length 2, four
// edges; with its stretch from end to end.
struct LineStretch {
    explicit LineStretch(double length) : box(length, options()) {
        const auto& mesh = line().mesh();
        for (index_t v = 0; v < mesh.nb_vertices(); ++v) {
            const auto around = mesh.edges_around_vertex(v);
            // Only the two end vertices of the line have a single incident edge; the first one
            // found fills start, the second fills end.
            if (around.size() != 1) continue;
            (start.edge == NO_ID ? start : end) = around[0];
        }
    }
    static TetrahedralBoxModelOptions options() {
        TetrahedralBoxModelOptions result;
        result.block_cells = {4, 1, 1};
        result.cell_size = 0.5;
        return result;
    }
    const Line3D& line() const { return *box.model.lines().begin(); }

    BoxSampling box;
    EdgeVertex start;
    EdgeVertex end;
};

TEST(SampleLineStep, CutsTheStretchIntoPiecesOfEqualMetricLength) {
    // Length 2 at 0.3: round(6.67) = 7 pieces of 2 / 7.
    LineStretch stretch{0.3};
    const auto& mesh = stretch.line().mesh();
    const auto output = internal::sample_line_step(stretch.box.data, stretch.line().id(),
                                                   stretch.start, stretch.end);
    std::vector<Point<3>> cuts;
    for (const auto& [edge, points] : output) {
        for (const auto& point : points) {
            EXPECT_LT(point_segment_distance(point, mesh.segment(edge)).distance, 1e-12);
            cuts.push_back(point);
        }
    }
    // Seven pieces need six interior cuts. The k-th cut lies 2 (k + 1) / 7 from the start, so the
    // first is at about 0.2857.
    ASSERT_EQ(cuts.size(), 6u);
    const auto origin = mesh.point(mesh.edge_vertex(stretch.start));
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        EXPECT_NEAR(point_point_distance(origin, cuts[k]),
                    2. * static_cast<double>(k + 1) / 7., 1e-12);
    }
}

TEST(SampleLineStep, ShortStretchesGetNoPoint) {
    // At these targets the stretch of length 2 makes one piece or none: 2 / 2 = 1, 2 / 3 rounds to
    // 1 and 2 / 10 rounds to 0, so there is no interior point.
    for (const double length : {2., 3., 10.}) {
        LineStretch stretch{length};
        EXPECT_TRUE(internal::sample_line_step(stretch.box.data, stretch.line().id(),
                                               stretch.start, stretch.end)
                        .empty())
            << length;
    }
}

TEST(SampleLineStep, WalkThatMissesItsEndThrows) {
    LineStretch stretch{0.3};
    // The last edge's other vertex, which the walk from start never arrives at as an end.
    const EdgeVertex wrong_side{stretch.end.edge,
                                static_cast<local_index_t>(1 - stretch.end.vertex_id)};
    EXPECT_THROW(internal::sample_line_step(stretch.box.data, stretch.line().id(),
                                            stretch.start, wrong_side),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
