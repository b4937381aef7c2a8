/*
 * Tests that SolidInserter adds a point to a block of a tetrahedral box model, either snapping it
 * to a close vertex or splitting the smallest edge, facet or tetrahedron it lies on, and that it
 * drops a point no candidate tetrahedron holds. Each case builds a model, then a builder on it,
 * then a geometric modifier on both, and only then the inserter. The returned vertex, the
 * tetrahedra handed on and the inserter's list of new unique vertices are checked against each
 * other.
 */
#include "brep/sampling/solid_inserter.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/point_distance.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra::internal {
namespace {

BRep box() {
    // Each call returns a new model, so a case that splits tetrahedra leaves the reference mesh
    // and the other cases untouched.
    return create_tetrahedral_box_model({{2, 2, 2}, 1, 1., BoxInternalLine::none});
}

// The tetrahedra the insertion hands on show how the point went in: one for
// a snap, two per tetrahedron around a split edge, three per tetrahedron on a
// split facet, four for a split tetrahedron.
TEST(SolidInserterTest, SnapsOrSplitsTheSmallestFeatureThePointLiesOn) {
    const auto reference = box();
    const auto& mesh = reference.blocks().begin()->mesh();
    // A tetrahedron of an inner cell: its edges and facets are inside the block.
    index_t tetrahedron = 0;
    // Stops at the first tetrahedron whose vertex 0 or vertex 1 is off the block border, so the
    // edge point(0)-point(1) lies inside the block.
    while (mesh.is_vertex_on_border(mesh.polyhedron_vertices(tetrahedron)[0]) &&
           mesh.is_vertex_on_border(mesh.polyhedron_vertices(tetrahedron)[1])) {
        ++tetrahedron;
    }
    const auto vertices = mesh.polyhedron_vertices(tetrahedron);
    const auto point = [&](std::size_t i) { return mesh.point(vertices[i]); };
    const auto facet = mesh.polyhedron_facet_vertices({tetrahedron, 0});
    const auto facet_barycenter =
        (mesh.point(facet[0]) + mesh.point(facet[1]) + mesh.point(facet[2])) / 3.;
    // Each tetrahedron around the split edge becomes two, so the edge case expects twice this
    // count.
    const auto nb_around_edge = mesh.polyhedra_around_edge({facet[0], facet[1]}).size();
    // A border facet has one tetrahedron and an inner facet two; each splits in three, so an inner
    // facet expects six.
    const std::size_t nb_on_facet =
        mesh.is_polyhedron_facet_on_border({tetrahedron, 0}) ? 1 : 2;
    struct Case {
        const char* name;
        Point<3> point;
        std::size_t nb_tetrahedra;
    };
    // The near-vertex point sits a thousandth of the edge from vertex 0, close enough to snap and
    // hand on only one tetrahedron.
    for (const auto& [name, inserted_point, nb_tetrahedra] :
         {Case{"near a vertex", point(0) * 0.999 + point(1) * 0.001, 1},
          Case{"on an edge", (mesh.point(facet[0]) + mesh.point(facet[1])) * 0.5,
               2 * nb_around_edge},
          Case{"on a facet", facet_barycenter, 3 * nb_on_facet},
          Case{"inside", (point(0) + point(1) + point(2) + point(3)) * 0.25, 4}}) {
        SCOPED_TRACE(name);
        auto model = box();
        BRepBuilder builder{model};
        BRepGeometricModifier modifier{model, builder};
        const auto& block = *model.blocks().begin();
        SolidInserter inserter{model, modifier, block};
        const auto inserted =
            inserter.insert_point(inserted_point, std::vector<index_t>{tetrahedron});
        EXPECT_EQ(inserted.candidates.size(), nb_tetrahedra);
        ASSERT_NE(inserted.vertex, NO_ID);
        // The 1e-2 tolerance lets a snapped vertex sit at its old place rather than at the point.
        EXPECT_LT(
            point_point_distance(block.mesh().point(inserted.vertex), inserted_point),
            1e-2);
        ASSERT_EQ(inserter.new_unique_vertices().size(), 1);
        EXPECT_EQ(model.unique_vertex({block.component_id(), inserted.vertex}),
                  inserter.new_unique_vertices().front());
    }
}

TEST(SolidInserterTest, APointOutsideEveryCandidateIsDropped) {
    auto model = box();
    BRepBuilder builder{model};
    BRepGeometricModifier modifier{model, builder};
    SolidInserter inserter{model, modifier, *model.blocks().begin()};
    const auto inserted =
        inserter.insert_point(Point<3>{{5, 5, 5}}, std::vector<index_t>{0, 1});
    EXPECT_EQ(inserted.vertex, NO_ID);
    EXPECT_TRUE(inserted.candidates.empty());
    EXPECT_TRUE(inserter.new_unique_vertices().empty());
}

}  // namespace
}  // namespace ostra::internal
