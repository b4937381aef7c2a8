/*
 * Tests SurfaceInserter on the first surface of a tetrahedral box model, where a point goes in by
 * snapping to a triangle vertex, splitting an edge or splitting the triangle. A point that no
 * candidate triangle takes throws RemeshingSurfaceException carrying a fixed message, code 1 and
 * the point itself. The fixture builds its model, then a builder on it, then a modifier on both,
 * in member order. The insertion cases build their own model so that each starts from the unsplit
 * mesh.
 */
#include "brep/sampling/surface_inserter.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/tetrahedral_box_model.h"
#include "platform/remeshing/remeshing_surface_exception.h"

namespace ostra::internal {
namespace {

// The accessors read the fixture's model; only the throwing test inserts into it.
class SurfaceInserterTest : public testing::Test {
protected:
    const Surface3D& surface() const { return *model.surfaces().begin(); }
    const SurfaceMesh<3>& mesh() const { return surface().mesh(); }
    Point<3> point(index_t vertex) const { return mesh().point(vertex); }

    BRep model{create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none})};
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
};

// The triangles around the inserted vertex show how it went in: one for a
// snap, two per triangle of a split edge, three for a split triangle.
TEST_F(SurfaceInserterTest, SnapsSplitsAnEdgeOrSplitsTheTriangle) {
    const auto triangle = mesh().polygon_vertices(0);
    // Edge 1 of triangle 0; nb_on_edge counts the triangles sharing it, each of which the split
    // turns into two.
    const auto [from, to] = mesh().polygon_edge_vertices({0, 1});
    const auto nb_on_edge = mesh().polygons_from_edge_vertices({from, to}).size();
    const auto barycenter =
        (point(triangle[0]) + point(triangle[1]) + point(triangle[2])) / 3.;
    // Lifting the midpoint by 1e-7 leaves it within 1e-6 of the edge, so it still splits the edge
    // and not the triangle.
    const Point<3> off_edge{{0, 0, 1e-7}};
    struct Case {
        const char* name;
        Point<3> point;
        std::size_t nb_triangles;
    };
    for (const auto& [name, inserted_point, nb_triangles] :
         {Case{"near a vertex", point(triangle[2]) * 0.999 + barycenter * 0.001, 1},
          Case{"within 1e-6 of an edge", (point(from) + point(to)) * 0.5 + off_edge,
               2 * nb_on_edge},
          Case{"inside", barycenter, 3}}) {
        SCOPED_TRACE(name);
        // A fresh model per case, since the fixture's model would keep the previous case's splits.
        BRep fresh =
            create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none});
        BRepBuilder fresh_builder{fresh};
        BRepGeometricModifier fresh_modifier{fresh, fresh_builder};
        const auto& fresh_surface = *fresh.surfaces().begin();
        SurfaceInserter inserter{fresh, fresh_modifier, fresh_surface};
        const auto inserted =
            inserter.insert_point(inserted_point, std::vector<index_t>{0});
        EXPECT_EQ(inserted.candidates.size(), nb_triangles);
        EXPECT_LT(point_point_distance(fresh_surface.mesh().point(inserted.vertex),
                                       inserted_point),
                  1e-2);
        ASSERT_EQ(inserter.new_unique_vertices().size(), 1);
        EXPECT_EQ(fresh.unique_vertex({fresh_surface.component_id(), inserted.vertex}),
                  inserter.new_unique_vertices().front());
    }
}

TEST_F(SurfaceInserterTest, APointNoTriangleTakesStopsTheRemesh) {
    SurfaceInserter inserter{model, modifier, surface()};
    const Point<3> far{{10, 10, 10}};
    // The empty candidate list must throw too, with the same message, code and point.
    for (const auto& candidates : {std::vector<index_t>{0, 1}, std::vector<index_t>{}}) {
        try {
            inserter.insert_point(far, candidates);
            // Reached only when insert_point returns instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (const RemeshingSurfaceException& error) {
            EXPECT_STREQ(error.what(),
                         "[SurfaceInserter::insert_point] Failed to insert point");
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(error.point(), far);
        }
    }
}

}  // namespace
}  // namespace ostra::internal
