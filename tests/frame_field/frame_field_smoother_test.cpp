/*
 * Runs FrameFieldSmoother end to end on small models: a hand-built tetrahedron under a flat
 * surface, and generated boxes. The tests check the normal records and the frames they produce,
 * that each smooth_frame_field call appends another batch of records, the order of the trace
 * messages, the failure when no record exists, and that a box gets axis-aligned frames everywhere.
 * Frames are compared through best_alignment, which accepts axes in any order and with either
 * sign.
 */
#include "frame_field/frame_field_smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "frame_field/ostra_hybrid_frame_field_library.h"
#include "platform/core/basic/logger.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/tetrahedral_solid_builder.h"
#include "platform/core/mesh/triangulated_surface_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

Point<3> point(double x, double y, double z) {
    return Point<3>{{x, y, z}};
}

const std::array<Vector<3>, 3> AXES{Vector<3>{{1, 0, 0}}, Vector<3>{{0, 1, 0}},
                                    Vector<3>{{0, 0, 1}}};

// The largest |cos| between `direction` and an axis of the frame.
double best_alignment(const Frame<3>& frame, const Vector<3>& direction) {
    // Each axis is divided by its length while direction is used as given, so direction must be
    // unit; for axis (2, 0, 0) and direction (1, 0, 0) the value is 2 / 2 = 1.
    double best = 0;
    for (local_index_t d = 0; d < 3; ++d) {
        const auto& axis = frame.direction(d);
        best = std::max(best, std::fabs(axis.dot(direction)) / axis.length());
    }
    return best;
}

// Thresholds used below: cos(1°) ≈ 0.99985 and cos(3°) ≈ 0.99863.
double cos_degrees(double degrees) {
    return std::cos(degrees * std::numbers::pi / 180.);
}

class FrameFieldSmootherTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OstraHybridFrameFieldLibrary::initialize(); }

    static BRep box(index_t cells) {
        TetrahedralBoxModelOptions options;
        options.block_cells = {cells, cells, cells};
        return create_tetrahedral_box_model(options);
    }

    // One tetrahedron (unique vertices 0 to 3) and a flat surface, in the z = 0
    // plane with normal (0, 0, 1), whose vertex v is bound to unique vertex v;
    // unique vertex 4 belongs to no component.
    static BRep tetrahedron_under_flat_surface() {
        BRep brep;
        BRepBuilder builder{brep};
        auto solid = TetrahedralSolid<3>::create();
        auto solid_builder = TetrahedralSolidBuilder<3>::create(*solid);
        for (const auto& p :
             {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(0, 0, 1)}) {
            solid_builder->create_point(p);
        }
        solid_builder->create_tetrahedron({0, 1, 2, 3});
        auto surface = TriangulatedSurface<3>::create();
        auto surface_builder = TriangulatedSurfaceBuilder<3>::create(*surface);
        for (const auto& p :
             {point(0, 0, 0), point(1, 0, 0), point(0, 1, 0), point(0.3, 0.3, 0)}) {
            surface_builder->create_point(p);
        }
        // Three triangles fan around surface vertex 3, so the surface has four vertices and
        // vertices 0 to 3 all lie on it.
        surface_builder->create_triangle({0, 1, 3});
        surface_builder->create_triangle({1, 2, 3});
        surface_builder->create_triangle({2, 0, 3});
        const uuid block_id;
        const uuid surface_id;
        builder.add_block(block_id, std::move(solid));
        builder.add_surface(surface_id, std::move(surface));
        // One more unique vertex than the tetrahedron binds, so one stays outside every component.
        builder.create_unique_vertices(5);
        for (index_t v = 0; v < 4; ++v) {
            builder.set_unique_vertex({brep.block(block_id).component_id(), v}, v);
            builder.set_unique_vertex({brep.surface(surface_id).component_id(), v}, v);
        }
        return brep;
    }
};

TEST_F(FrameFieldSmootherTest,
       ConstrainedTetrahedronFollowsTheNormalAndEveryVertexGetsAFrame) {
    auto brep = tetrahedron_under_flat_surface();
    FrameField field{brep};
    for (index_t v = 0; v < field.solid().nb_vertices(); ++v) {
        // Frames start at length 7 so that the final loop shows the smoother resets them to unit
        // length.
        field.set_frame(v, Frame<3>{}.rescale(7.));
    }
    FrameFieldSmoother smoother{field};
    smoother.add_surface_constraint(*brep.surfaces().begin(), 1.);
    smoother.smooth_frame_field();

    // One record for each of the surface's four vertices, all on the z = 0 plane.
    ASSERT_EQ(smoother.normal_constraints().size(), 4u);
    for (const auto& record : smoother.normal_constraints()) {
        EXPECT_LT(record.vertex, 4u);
        EXPECT_NEAR(std::fabs(record.direction.dot(AXES[2])), 1., 1e-12);
        EXPECT_EQ(record.weight, 1.);
        // Each constrained vertex ends with an axis within 1° of z.
        EXPECT_GT(best_alignment(field.frame(record.vertex), AXES[2]), cos_degrees(1.));
    }
    // Unique vertex 4 is in no block, and the refinement added a vertex inside
    // the tetrahedron: both still get a (unit) frame from the projection.
    EXPECT_GT(field.solid().nb_vertices(), 5u);
    for (index_t v = 0; v < field.solid().nb_vertices(); ++v) {
        for (local_index_t d = 0; d < 3; ++d) {
            EXPECT_NEAR(field.frame(v).direction(d).length(), 1., 1e-9) << v;
        }
    }
}

TEST_F(FrameFieldSmootherTest, SecondRunAppendsTheRecordsAgain) {
    auto brep = box(1);
    FrameField field{brep};
    FrameFieldSmoother smoother{field};
    smoother.smooth_frame_field();
    // Copied rather than referenced, because the second run grows the vector this copy is compared
    // with.
    const auto first = smoother.normal_constraints();
    ASSERT_FALSE(first.empty());
    smoother.smooth_frame_field();
    const auto& both = smoother.normal_constraints();
    // The second batch repeats the first, vertex by vertex and direction by direction, after it.
    ASSERT_EQ(both.size(), 2 * first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(both[first.size() + i].vertex, first[i].vertex);
        EXPECT_EQ(both[first.size() + i].direction, first[i].direction);
    }
}

TEST_F(FrameFieldSmootherTest, LogsItsPhasesInOrder) {
    std::vector<std::string> lines;
    // Captures only trace messages carrying the smoother's prefix; the level is raised to trace so
    // those are emitted at all.
    Logger::set_sink([&lines](Logger::Level level, std::string_view text) {
        if (level == Logger::Level::trace && text.starts_with("[FrameFieldSmoother]")) {
            lines.emplace_back(text);
        }
    });
    const auto previous_level = Logger::level();
    Logger::set_level(Logger::Level::trace);
    auto brep = box(1);
    FrameField field{brep};
    FrameFieldSmoother{field}.smooth_frame_field();
    // Global logger state is restored before any ASSERT can return early from the test.
    Logger::set_level(previous_level);
    Logger::set_sink({});

    // Exactly four phase messages, the last carrying a duration after "Completed in ".
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[FrameFieldSmoother] Assembling matrix");
    EXPECT_EQ(lines[1], "[FrameFieldSmoother] Computing initial guess");
    EXPECT_EQ(lines[2], "[FrameFieldSmoother] Saving result");
    EXPECT_TRUE(lines[3].starts_with("[FrameFieldSmoother] Completed in ")) << lines[3];
    EXPECT_GT(lines[3].size(), std::string{"[FrameFieldSmoother] Completed in "}.size());
}

// With no record there is neither a starting value nor a constraint: every
// solved harmonic is zero and the projection fails.
TEST_F(FrameFieldSmootherTest, WithoutAnyRecordTheProjectionFails) {
    auto brep = box(1);
    FrameField field{brep};
    FrameFieldSmoother smoother{field};
    // A single explicit registration with weight 0 replaces the defaults and yields no record at
    // all.
    smoother.add_surface_vertex_constraint(*brep.surfaces().begin(), 0, 0.);
    try {
        smoother.smooth_frame_field();
        FAIL();
    } catch (const OpenOstraException& error) {
        EXPECT_STREQ(error.what(),
                     "[Point::operator/] Cannot divide Point by something close to zero");
    }
    // The failure happens after record building, and the record list is still empty.
    EXPECT_TRUE(smoother.normal_constraints().empty());
}

// On a box the smooth field that follows the faces is the axis-aligned one:
// every frame, inside too, has its axes along x, y and z.
TEST_F(FrameFieldSmootherTest, BoxFieldFollowsTheFaces) {
    // Four cells per axis, so the box has many interior vertices to check.
    auto brep = box(4);
    FrameField field{brep};
    FrameFieldSmoother{field}.smooth_frame_field();
    for (index_t v = 0; v < field.solid().nb_vertices(); ++v) {
        for (const auto& axis : AXES) {
            // Each of x, y and z must lie within 3° of some axis of every frame.
            EXPECT_GT(best_alignment(field.frame(v), axis), cos_degrees(3.))
                << "vertex " << v << " at " << field.solid().point(v).string();
        }
    }
}

}  // namespace
}  // namespace ostra
