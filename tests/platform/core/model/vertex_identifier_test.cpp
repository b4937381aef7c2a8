/*
 * Tests the bindings a BRep keeps between its component mesh vertices and its model-wide unique
 * vertices: listing in binding order, rebinding, unbinding, and errors on unknown ids or indices
 * out of range. The bindings are read both ways, from a mesh vertex to its unique vertex and from
 * a unique vertex to every mesh vertex bound to it. Edits through mesh builders, mesh replacement,
 * component removal, unique vertex deletion and moving the model must all keep both ways in step.
 */
#include "platform/core/model/vertex_identifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model_checks.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/point_set_builder.h"
#include "platform/core/mesh/surface_mesh_builder.h"
#include "platform/core/model/brep_builder.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

using ::testing::ElementsAre;

// A corner of one vertex, a line of four vertices without edges, and four
// unique vertices; nothing bound.
struct CornerAndLine {
    // Adds the corner and the line, gives the corner mesh one vertex and the line mesh four points
    // at x = 0 to 3, and creates unique vertices 0 to 3 without binding any.
    CornerAndLine() {
        corner = {Corner3D::component_type_static(), builder.add_corner()};
        line = {Line3D::component_type_static(), builder.add_line()};
        PointSetBuilder<3>::create(
            builder.modifiable_corner(corner.id()).modifiable_mesh())
            ->create_vertex();
        auto line_builder = this->line_builder();
        for (index_t vertex = 0; vertex < 4; ++vertex) {
            line_builder->create_point(Point3D{{static_cast<double>(vertex), 0., 0.}});
        }
        builder.create_unique_vertices(4);
    }
    // Each call makes a new builder over the line's current mesh; the tests use it for later
    // deletions and additions.
    std::unique_ptr<EdgedCurveBuilder<3>> line_builder() {
        return EdgedCurveBuilder<3>::create(
            builder.modifiable_line(line.id()).modifiable_mesh());
    }

    BRep model;
    BRepBuilder builder{model};
    ComponentID corner{ComponentType::corner(), uuid{}};
    ComponentID line{ComponentType::line(), uuid{}};
};

TEST(VertexIdentifier, BindingsAreListedInBindingOrderAndMove) {
    CornerAndLine fixture;
    // Binds the fixture's members in declaration order: model, builder, corner, line.
    auto& [model, builder, corner, line] = fixture;
    builder.set_unique_vertex({line, 0}, 1);
    builder.set_unique_vertex({corner, 0}, 1);
    builder.set_unique_vertex({line, 3}, 1);
    // A unique vertex lists its mesh vertices in the order they were bound, not by component or
    // index.
    EXPECT_THAT(model.component_mesh_vertices(1),
                ElementsAre(ComponentMeshVertex{line, 0}, ComponentMeshVertex{corner, 0},
                            ComponentMeshVertex{line, 3}));
    EXPECT_THAT(model.component_mesh_vertices(1, ComponentType::line()),
                ElementsAre(ComponentMeshVertex{line, 0}, ComponentMeshVertex{line, 3}));
    // When one component is named, only its mesh vertex indices are returned.
    EXPECT_THAT(model.component_mesh_vertices(1, line.id()), ElementsAre(0u, 3u));
    EXPECT_TRUE(model.has_component_mesh_vertices(1, ComponentType::corner()));
    EXPECT_FALSE(model.has_component_mesh_vertices(1, ComponentType::surface()));

    // Rebinding moves the vertex; binding it again where it is changes nothing.
    builder.set_unique_vertex({line, 0}, 2);
    // This call binds line vertex 0 where it already is and must not add it to vertex 2's list a
    // second time.
    builder.set_unique_vertex({line, 0}, 2);
    EXPECT_EQ(model.unique_vertex({line, 0}), 2u);
    // Moving line vertex 0 away removes it from vertex 1's list and leaves the others in order.
    EXPECT_THAT(
        model.component_mesh_vertices(1),
        ElementsAre(ComponentMeshVertex{corner, 0}, ComponentMeshVertex{line, 3}));
    EXPECT_THAT(model.component_mesh_vertices(2),
                ElementsAre(ComponentMeshVertex{line, 0}));
    builder.unset_unique_vertex({corner, 0});
    // Unbinding leaves NO_ID, the same value as a vertex never bound, such as line vertex 1.
    EXPECT_EQ(model.unique_vertex({corner, 0}), NO_ID);
    EXPECT_EQ(model.unique_vertex({line, 1}), NO_ID);
    test::expect_unique_vertices_consistent(model);
}

TEST(VertexIdentifier, UnknownComponentsVerticesAndUniqueVerticesThrow) {
    CornerAndLine fixture;
    auto& [model, builder, corner, line] = fixture;
    const ComponentID stranger{ComponentType::line(), uuid{}};
    // mistyped keeps the line's id but claims the surface type, so a lookup must match the type as
    // well as the id.
    const ComponentID mistyped{ComponentType::surface(), line.id()};
    EXPECT_THROW(model.unique_vertex({stranger, 0}), OpenOstraException);
    EXPECT_THROW(model.unique_vertex({mistyped, 0}), OpenOstraException);
    // The line mesh has vertices 0 to 3 and the model has unique vertices 0 to 3, so index 4 is
    // past the end on either side; the corner has only vertex 0.
    EXPECT_THROW(model.unique_vertex({line, 4}), OpenOstraException);
    EXPECT_THROW(builder.set_unique_vertex({line, 0}, 4), OpenOstraException);
    EXPECT_THROW(builder.set_unique_vertex({corner, 1}, 0), OpenOstraException);
    EXPECT_THROW(model.component_mesh_vertices(4), OpenOstraException);
}

TEST(VertexIdentifier, MeshVertexDeletionThroughTheMeshBuilderIsFollowed) {
    CornerAndLine fixture;
    auto& [model, builder, corner, line] = fixture;
    for (index_t vertex = 0; vertex < 4; ++vertex)
        builder.set_unique_vertex({line, vertex}, vertex);
    builder.set_unique_vertex({corner, 0}, 2);
    // Vertices 0 and 2 go; 1 becomes 0 and 3 becomes 1.
    fixture.line_builder()->delete_vertices({true, false, true, false});
    // After the deletion the bindings move with the surviving vertices to their new indices.
    EXPECT_EQ(model.unique_vertex({line, 0}), 1u);
    EXPECT_EQ(model.unique_vertex({line, 1}), 3u);
    // Unique vertex 0 lost its only mesh vertex and now has none, while unique vertex 2 keeps the
    // corner.
    EXPECT_TRUE(model.component_mesh_vertices(0).empty());
    EXPECT_THAT(model.component_mesh_vertices(2),
                ElementsAre(ComponentMeshVertex{corner, 0}));
    EXPECT_THAT(model.component_mesh_vertices(3),
                ElementsAre(ComponentMeshVertex{line, 1}));
    // New mesh vertices start unbound.
    const auto added = fixture.line_builder()->create_vertex();
    EXPECT_EQ(model.unique_vertex({line, added}), NO_ID);
    test::expect_unique_vertices_consistent(model);
}

TEST(VertexIdentifier, CompactingABoxModelSurfaceKeepsBothDirections) {
    auto model = create_tetrahedral_box_model({{3, 2, 2}, 1, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    const auto& surface = *model.surfaces().begin();
    auto& mesh = builder.modifiable_surface(surface.id()).modifiable_mesh();
    const auto nb_vertices = mesh.nb_vertices();
    // The unique vertex of surface vertex 0, kept so it can be looked up after the surface drops
    // that vertex.
    const auto first_unique = model.unique_vertex({surface.component_id(), 0});
    // Drop the triangles around vertex 0, then the vertices left isolated.
    std::vector<bool> to_delete(mesh.nb_polygons(), false);
    for (const auto& around : mesh.polygons_around_vertex(0))
        to_delete[around.polygon] = true;
    auto mesh_builder = SurfaceMeshBuilder<3>::create(mesh);
    mesh_builder->delete_polygons(to_delete);
    // delete_isolated_vertices returns a map from old to new vertex indices; vertex 0 maps to
    // NO_ID, and the count shows that only it lost all its triangles.
    const auto old_to_new = mesh_builder->delete_isolated_vertices();
    EXPECT_EQ(old_to_new[0], NO_ID);
    EXPECT_EQ(mesh.nb_vertices(), nb_vertices - 1);
    EXPECT_FALSE(model.has_component_mesh_vertices(first_unique, surface.id()));
    // The unique vertex stays bound in the block, so only the surface's binding is dropped.
    EXPECT_TRUE(model.has_component_mesh_vertices(first_unique, ComponentType::block()));
    test::expect_unique_vertices_consistent(model);
    test::expect_unique_vertex_points_agree(model);
}

TEST(VertexIdentifier, DeletingUniqueVerticesRenumbersAndUnbinds) {
    CornerAndLine fixture;
    auto& [model, builder, corner, line] = fixture;
    for (index_t vertex = 0; vertex < 4; ++vertex)
        builder.set_unique_vertex({line, vertex}, vertex);
    builder.set_unique_vertex({corner, 0}, 3);
    // Unique vertex 4 is created without any binding.
    builder.create_unique_vertex();
    // Deleting unique vertices 1 and 4 renumbers the rest in order: 0 stays 0, 2 becomes 1 and 3
    // becomes 2, while the deleted ones map to NO_ID.
    EXPECT_EQ(builder.delete_unique_vertices({false, true, false, false, true}),
              (std::vector<index_t>{0, NO_ID, 1, 2, NO_ID}));
    EXPECT_EQ(model.nb_unique_vertices(), 3u);
    // Line vertex 1 was bound to the deleted unique vertex 1 and is now unbound.
    EXPECT_EQ(model.unique_vertex({line, 1}), NO_ID);
    EXPECT_EQ(model.unique_vertex({line, 2}), 1u);
    // The old unique vertex 3, now 2, keeps its mesh vertices in binding order.
    EXPECT_THAT(
        model.component_mesh_vertices(2),
        ElementsAre(ComponentMeshVertex{line, 3}, ComponentMeshVertex{corner, 0}));
    builder.unset_unique_vertex({line, 0});
    // Only unique vertex 0, left with no mesh vertex by the unset, is isolated, so it goes and 1
    // and 2 become 0 and 1.
    EXPECT_EQ(builder.delete_isolated_unique_vertices(),
              (std::vector<index_t>{NO_ID, 0, 1}));
    EXPECT_EQ(model.unique_vertex({line, 3}), 1u);
    // A mask of one entry is refused while two unique vertices remain.
    EXPECT_THROW(builder.delete_unique_vertices({true}), OpenOstraException);
    test::expect_unique_vertices_consistent(model);
}

TEST(VertexIdentifier, CopiedMeshAttributesAreDetachedValues) {
    CornerAndLine fixture;
    auto& [model, builder, corner, line] = fixture;
    builder.set_unique_vertex({line, 2}, 3);
    const auto& mesh = model.line(line.id()).mesh();
    AttributeManager copy;
    // The copy takes the unique vertex attribute along with the mesh's other vertex attributes.
    copy.copy(mesh.vertex_attribute_manager());
    const auto values = copy.find_attribute<VariableAttribute, index_t>(
        VertexIdentifier::attribute_name());
    EXPECT_EQ(values->value(2), 3u);
    EXPECT_EQ(values->value(0), NO_ID);
    // Deleting the first two elements in the copy shifts its value 3 from index 2 to 0, while the
    // model's line mesh and its binding keep their indices.
    copy.delete_elements({true, true, false, false});
    EXPECT_EQ(values->value(0), 3u);
    EXPECT_EQ(model.unique_vertex({line, 2}), 3u);
    test::expect_unique_vertices_consistent(model);
}

TEST(VertexIdentifier, ReplacedOrRemovedComponentsLoseTheirBindings) {
    CornerAndLine fixture;
    auto& [model, builder, corner, line] = fixture;
    builder.set_unique_vertex({corner, 0}, 0);
    builder.set_unique_vertex({line, 0}, 0);
    auto replacement = EdgedCurve<3>::create();
    EdgedCurveBuilder<3>::create(*replacement)->create_vertices(2);
    // Replacing the line mesh with a two-vertex mesh drops every binding of the old line vertices,
    // so unique vertex 0 keeps only the corner.
    builder.update_line_mesh(model.line(line.id()), std::move(replacement));
    EXPECT_THAT(model.component_mesh_vertices(0),
                ElementsAre(ComponentMeshVertex{corner, 0}));
    // Vertex 1 of the new mesh exists and is unbound; vertex 2 is past the new mesh's end.
    EXPECT_EQ(model.unique_vertex({line, 1}), NO_ID);
    EXPECT_THROW(model.unique_vertex({line, 2}), OpenOstraException);
    builder.remove_corner(model.corner(corner.id()));
    // Removing the corner removes its binding too, and lookups through its id then throw.
    EXPECT_TRUE(model.component_mesh_vertices(0).empty());
    EXPECT_THROW(model.unique_vertex({corner, 0}), OpenOstraException);
    test::expect_unique_vertices_consistent(model);
}

TEST(VertexIdentifier, MovedModelStillFollowsItsMeshes) {
    CornerAndLine fixture;
    auto& [model, builder, corner, line] = fixture;
    for (index_t vertex = 0; vertex < 4; ++vertex)
        builder.set_unique_vertex({line, vertex}, vertex);
    // The model is moved into a new BRep, and a new builder is made over it; the ComponentID line
    // still names the same line.
    BRep moved{std::move(model)};
    BRepBuilder moved_builder{moved};
    EdgedCurveBuilder<3>::create(
        moved_builder.modifiable_line(line.id()).modifiable_mesh())
        ->delete_vertices({true, false, false, false});
    // Deleting line vertex 0 in the moved model updates that model's bindings: unique vertex 0 is
    // left empty and unique vertex 1 now holds line vertex 0.
    EXPECT_TRUE(moved.component_mesh_vertices(0).empty());
    EXPECT_THAT(moved.component_mesh_vertices(1),
                ElementsAre(ComponentMeshVertex{line, 0}));
    test::expect_unique_vertices_consistent(moved);
}

}  // namespace
}  // namespace ostra
