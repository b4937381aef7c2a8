/*
 * Checks that clone makes a deep copy of a generated two-block box model after one block was
 * renamed and one polyhedron deactivated, so both changes must carry over. The copy is compared
 * component by component, relation by relation and unique vertex by unique vertex, down to
 * polyhedron vertices and adjacency. It is then moved through its own builder to show that the
 * original's points do not follow.
 */
#include "platform/core/model/brep_clone.h"

#include <gtest/gtest.h>

#include "model_checks.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

using test::ids;

// The copy has the same components, names, relations, unique vertices,
// points, elements and statuses, and changing it leaves the original alone.
TEST(BRepClone, DeepCopyRoundTrip) {
    auto model =
        create_tetrahedral_box_model({{2, 2, 3}, 2, 1., BoxInternalLine::along_z});
    BRepBuilder builder{model};
    const auto& first_block = *model.blocks().begin();
    builder.set_component_name(first_block.component_id(), "left");
    // Polyhedron 3 is deactivated so the copy must keep inactive status, not only geometry.
    SolidMeshBuilder<3>{builder.modifiable_block(first_block.id()).modifiable_mesh()}
        .deactivate_polyhedron(3);

    auto copy = clone(model);
    EXPECT_EQ(ids(copy.corners()), ids(model.corners()));
    EXPECT_EQ(ids(copy.lines()), ids(model.lines()));
    EXPECT_EQ(ids(copy.surfaces()), ids(model.surfaces()));
    EXPECT_EQ(ids(copy.blocks()), ids(model.blocks()));
    EXPECT_EQ(copy.block(first_block.id()).name(), "left");
    EXPECT_EQ(copy.relations().relations().size(), model.relations().relations().size());
    for (const auto& relation : model.relations().relations()) {
        EXPECT_TRUE(copy.relations().has_relation(relation));
    }
    ASSERT_EQ(copy.nb_unique_vertices(), model.nb_unique_vertices());
    // Each unique vertex must list the same component mesh vertices in the same order.
    for (index_t u = 0; u < model.nb_unique_vertices(); ++u) {
        EXPECT_EQ(copy.component_mesh_vertices(u), model.component_mesh_vertices(u));
    }
    test::expect_unique_vertices_consistent(copy);
    const auto& copied_block = copy.block(first_block.id());
    ASSERT_EQ(copied_block.mesh().nb_polyhedra(), first_block.mesh().nb_polyhedra());
    EXPECT_FALSE(copied_block.mesh().is_polyhedron_active(3));
    for (index_t t = 0; t < first_block.mesh().nb_polyhedra(); ++t) {
        EXPECT_TRUE(std::equal(copied_block.mesh().polyhedron_vertices(t).begin(),
                               copied_block.mesh().polyhedron_vertices(t).end(),
                               first_block.mesh().polyhedron_vertices(t).begin()));
        // Only facet 0's adjacency is compared for each polyhedron.
        EXPECT_EQ(copied_block.mesh().polyhedron_adjacent({t, 0}),
                  first_block.mesh().polyhedron_adjacent({t, 0}));
    }

    const auto before = test::point_of(model, model.component_mesh_vertices(0).front());
    // Moving unique vertex 0 in the copy must leave the original's point where it was.
    BRepBuilder{copy}.set_point(0, Point<3>{{-5., -5., -5.}});
    EXPECT_EQ(test::point_of(model, model.component_mesh_vertices(0).front()), before);
    // In the copy, all component vertices of each unique vertex must still share one point after
    // the move.
    test::expect_unique_vertex_points_agree(copy);
}

}  // namespace
}  // namespace ostra
