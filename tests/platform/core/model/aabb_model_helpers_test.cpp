/*
 * Builds AABB trees over a generated two-block tetrahedral box model and checks them against the
 * model. For lines, the result holds one tree over the lines' bounding boxes (components_tree),
 * the line id at each position (components) and one tree per line over its edges (mesh_trees), all
 * indexed alike, so a box found in the component tree leads to its line and that line's edge tree.
 * Surfaces get the same structure, and create_aabb_tree builds one tree over a block's polyhedra.
 */
#include "platform/core/model/helpers/aabb_model_helpers.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

TEST(AABBModelHelpers, ComponentTreesFollowTheModelAndTheirMeshes) {
    const auto model =
        create_tetrahedral_box_model({{2, 1, 1}, 2, 0.5, BoxInternalLine::none});
    // Position i names the same line in components, components_tree and mesh_trees.
    const auto trees = create_line_meshes_aabb_trees(model);
    ASSERT_EQ(trees.components.size(), model.nb_lines());
    ASSERT_EQ(trees.components_tree.nb_bboxes(), model.nb_lines());
    index_t position = 0;
    for (const auto& line : model.lines()) {
        EXPECT_EQ(trees.components[position], line.id());
        EXPECT_EQ(trees.mesh_trees[position].nb_bboxes(), line.mesh().nb_edges());
        const auto box = line.mesh().bounding_box();
        EXPECT_EQ(trees.mesh_trees[position].bounding_box().min(), box.min());
        EXPECT_EQ(trees.mesh_trees[position].bounding_box().max(), box.max());
        ++position;
    }
    // The lines whose boxes hold the point (0.75, 0, 0): the x line at y = z = 0 of
    // the first block only.
    const Point3D query{{0.75, 0., 0.}};
    // containing_boxes returns positions in components_tree, used below to index components and
    // mesh_trees alike.
    const auto holding = trees.components_tree.containing_boxes(query);
    ASSERT_EQ(holding.size(), 1u);
    const auto& line = model.line(trees.components[holding[0]]);
    const auto& tree = trees.mesh_trees[holding[0]];
    // The callback gives the distance from the query to one edge; with cells 0.5 long, the edge
    // from x = 0.5 to 1 holds the query at its midpoint, hence distance 0 and barycenter 0.75.
    const auto closest = tree.closest_element_box(query, [&](const Point3D& point,
                                                             index_t edge) {
        const auto [start, end] = line.mesh().edge_vertices(edge);
        const OwnerSegment3D segment{line.mesh().point(start), line.mesh().point(end)};
        return point_segment_distance(point, segment);
    });
    EXPECT_EQ(closest.distance, 0.);
    EXPECT_EQ(line.mesh().edge_barycenter(closest.element), query);

    const auto surfaces = create_surface_meshes_aabb_trees(model);
    EXPECT_EQ(surfaces.components.size(), model.nb_surfaces());
    const auto& block = *model.blocks().begin();
    // One box per polyhedron of the block's mesh.
    EXPECT_EQ(create_aabb_tree(block.mesh()).nb_bboxes(), block.mesh().nb_polyhedra());
}

}  // namespace
}  // namespace ostra
