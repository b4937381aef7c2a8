/*
 * Exercises BRepBuilder on a BRep: adding and removing components of the four types, finding them
 * by uuid, naming them, relating them, copying them from another model and moving unique-vertex
 * points. Lookups and builder calls with a missing id or the wrong type throw OpenOstraException,
 * and the tests check that refused calls leave nothing behind. Components are listed in insertion
 * order, relations keep the order they were first added, and removing a component drops its
 * relations.
 */
#include "platform/core/model/brep_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model_checks.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/mesh_factory.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

using test::ids;

TEST(BRepBuilder, ComponentsKeepInsertionOrderAndMissingOnesThrow) {
    BRep model;
    BRepBuilder builder{model};
    // Without a type name a surface gets a TriangulatedSurface3D mesh.
    const auto first = builder.add_surface();
    const auto second = builder.add_surface(PolygonalSurface<3>::type_name_static());
    const auto third = builder.add_surface();
    EXPECT_EQ(ids(model.surfaces()), (std::vector<uuid>{first, second, third}));
    EXPECT_EQ(model.surface(first).mesh().type_name(), "TriangulatedSurface3D");
    EXPECT_EQ(model.surface(second).mesh().type_name(), "PolygonalSurface3D");
    builder.remove_surface(model.surface(second));
    EXPECT_EQ(ids(model.surfaces()), (std::vector<uuid>{first, third}));
    // The message must name the missing id, so the exception text is checked rather than just its
    // type.
    try {
        model.surface(second);
        FAIL() << "removed surface found";
    } catch (const OpenOstraException& error) {
        EXPECT_THAT(error.what(),
                    ::testing::HasSubstr("No Surface with id " + second.string()));
    }
    // A surface's uuid is not found as a block, and a surface mesh type is refused for a block.
    EXPECT_THROW(builder.modifiable_block(first), OpenOstraException);
    EXPECT_THROW(builder.add_block("TriangulatedSurface3D"), OpenOstraException);
    // Names are set through the ComponentID and default to empty.
    builder.set_component_name(model.surface(third).component_id(), "top");
    EXPECT_EQ(model.surface(third).name(), "top");
    EXPECT_EQ(model.surface(first).name(), "");
}

TEST(BRepBuilder, ComponentWithAGivenUuidTakesItsMeshAndAUnusedUuid) {
    BRep model;
    BRepBuilder builder{model};
    const auto corner = builder.add_corner();
    const uuid given;
    auto mesh = PolygonalSurface<3>::create();
    create_builder(*mesh)->create_point(Point<3>{{1., 2., 3.}});
    // The component takes the moved mesh and is stored under the given uuid.
    builder.add_surface(given, std::move(mesh));
    const auto& surface = model.surface(given);
    EXPECT_EQ(surface.component_id(), (ComponentID{ComponentType::surface(), given}));
    EXPECT_EQ(surface.mesh().type_name(), "PolygonalSurface3D");
    // Unique vertex 0 is created first, then surface vertex 0 is mapped to it.
    builder.create_unique_vertex();
    builder.set_unique_vertex({surface.component_id(), 0}, 0);
    EXPECT_EQ(model.unique_vertex({surface.component_id(), 0}), 0U);
    // A uuid taken by a component of any type, or no mesh, is refused.
    EXPECT_THROW(builder.add_block(corner, TetrahedralSolid<3>::create()),
                 OpenOstraException);
    EXPECT_THROW(builder.add_line(uuid{}, nullptr), OpenOstraException);
    // Neither refused call left a block or a line in the model.
    EXPECT_EQ(model.nb_blocks() + model.nb_lines(), 0U);
}

TEST(BRepBuilder, RelationsAreCheckedOrderedAndRemovedWithTheirComponents) {
    BRep model;
    BRepBuilder builder{model};
    const ComponentID block{ComponentType::block(), builder.add_block()};
    const ComponentID surface0{ComponentType::surface(), builder.add_surface()};
    const ComponentID surface1{ComponentType::surface(), builder.add_surface()};
    const ComponentID inner{ComponentType::surface(), builder.add_surface()};
    const ComponentID line{ComponentType::line(), builder.add_line()};
    const ComponentID corner{ComponentType::corner(), builder.add_corner()};
    builder.add_boundary_relation(surface1, block);
    builder.add_boundary_relation(surface0, block);
    // Adding surface1 again changes nothing: the boundaries stay surface1, surface0, in
    // first-insertion order.
    builder.add_boundary_relation(surface1, block);
    builder.add_internal_relation(inner, block);
    builder.add_internal_relation(line, block);
    builder.add_internal_relation(line, inner);
    // The line is internal to the block and to the inner surface and a boundary of surface0, so it
    // has two embeddings and one incidence.
    builder.add_boundary_relation(line, surface0);
    const auto& block_component = model.block(block.id());
    EXPECT_EQ(ids(model.boundaries(block_component)),
              (std::vector<uuid>{surface1.id(), surface0.id()}));
    EXPECT_EQ(ids(model.internal_surfaces(block_component)),
              (std::vector<uuid>{inner.id()}));
    EXPECT_EQ(ids(model.internal_lines(block_component)), (std::vector<uuid>{line.id()}));
    EXPECT_EQ(ids(model.embedding_surfaces(model.line(line.id()))),
              (std::vector<uuid>{inner.id()}));
    EXPECT_EQ(ids(model.embedding_blocks(model.line(line.id()))),
              (std::vector<uuid>{block.id()}));
    EXPECT_EQ(ids(model.incidences(model.line(line.id()))),
              (std::vector<uuid>{surface0.id()}));
    EXPECT_TRUE(model.is_boundary(surface0, block));
    // is_boundary is directed: the boundary first, then the component it bounds.
    EXPECT_FALSE(model.is_boundary(block, surface0));
    EXPECT_TRUE(model.is_internal(line, inner));

    // Refused boundary pairs: a corner to a surface, a surface to a line, and a surface to another
    // surface.
    for (const auto& [from, to] : {std::pair{corner, surface0}, std::pair{surface0, line},
                                   std::pair{surface0, surface1}}) {
        EXPECT_THROW(builder.add_boundary_relation(from, to), OpenOstraException);
    }
    EXPECT_THROW(builder.add_internal_relation(surface0, surface1), OpenOstraException);
    EXPECT_THROW(builder.add_internal_relation(corner, line), OpenOstraException);
    // A uuid with no component behind it is refused as well.
    EXPECT_THROW(builder.add_boundary_relation({ComponentType::surface(), uuid{}}, block),
                 OpenOstraException);

    // Removing surface1 also removes its boundary relation with the block.
    builder.remove_surface(model.surface(surface1.id()));
    EXPECT_EQ(ids(model.boundaries(block_component)), (std::vector<uuid>{surface0.id()}));
    builder.remove_line(model.line(line.id()));
    EXPECT_TRUE(model.internal_lines(block_component).empty());
    EXPECT_TRUE(model.boundaries(model.surface(surface0.id())).empty());
    // Of the six relations added, removing surface1 drops one and removing the line drops three,
    // leaving surface0's boundary relation and inner's internal relation with the block.
    EXPECT_EQ(model.relations().relations().size(), 2u);
}

TEST(BRepBuilder, CopiedComponentsAreNewEmptyAndRelatedAlike) {
    auto source =
        create_tetrahedral_box_model({{2, 2, 3}, 2, 1., BoxInternalLine::along_z});
    BRepBuilder source_builder{source};
    source_builder.set_component_name(source.blocks().begin()->component_id(), "left");
    source_builder.update_surface_mesh(*source.surfaces().begin(),
                                       PolygonalSurface<3>::create());
    BRep copy;
    BRepBuilder builder{copy};
    // The mapping holds one id mapping per component type, hence 4.
    const auto mapping = builder.copy_components(source);
    EXPECT_EQ(mapping.size(), 4u);
    const auto check_type = [&](const auto& source_range, const auto& copy_range,
                                std::string_view type) {
        const auto& type_mapping = mapping.mapping(type);
        ASSERT_EQ(type_mapping.size_in(), source_range.size());
        auto copied = copy_range.begin();
        for (const auto& component : source_range) {
            // The same ids from the same model, on every run.
            EXPECT_EQ(copied->id(), component.id().derived());
            EXPECT_EQ(type_mapping.in_to_out(component.id()), copied->id());
            EXPECT_EQ(copied->mesh().type_name(), component.mesh().type_name());
            // Copies get the mesh type only, with no vertices, including the polygonal mesh that
            // replaced the first surface's.
            EXPECT_EQ(copied->mesh().nb_vertices(), 0u);
            EXPECT_EQ(copied->name(), component.name());
            ++copied;
        }
    };
    check_type(source.corners(), copy.corners(), "Corner");
    check_type(source.lines(), copy.lines(), "Line");
    check_type(source.surfaces(), copy.surfaces(), "Surface");
    check_type(source.blocks(), copy.blocks(), "Block");
    // Relations are compared in order, each end mapped through its type's id mapping.
    ASSERT_EQ(copy.relations().relations().size(), source.relations().relations().size());
    auto copied = copy.relations().relations().begin();
    for (const auto& relation : source.relations().relations()) {
        const auto image = [&](const ComponentID& id) {
            return ComponentID{id.type(),
                               mapping.mapping(id.type().name()).in_to_out(id.id())};
        };
        EXPECT_EQ(*copied,
                  (Relation{relation.type, image(relation.from), image(relation.to)}));
        ++copied;
    }
    // No unique vertices are created in the copy.
    EXPECT_EQ(copy.nb_unique_vertices(), 0u);
}

TEST(BRepBuilder, SetPointMovesEveryComponentVertex) {
    auto model = create_tetrahedral_box_model({{2, 1, 1}, 2, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    // The corner at (2, 0, 0), on the interface between the blocks.
    const index_t unique_vertex = 2;
    const Point3D moved{{2.5, -0.25, 0.125}};
    // set_point writes the point into every component mesh vertex mapped to the unique vertex.
    builder.set_point(unique_vertex, moved);
    const auto& listed = model.component_mesh_vertices(unique_vertex);
    // One corner, two lines along x and two on the interface, the interface
    // and four sides, two blocks.
    EXPECT_EQ(listed.size(), 12u);
    for (const auto& component_mesh_vertex : listed) {
        EXPECT_EQ(test::point_of(model, component_mesh_vertex), moved);
    }
    // An index equal to the count is one past the last unique vertex and throws.
    EXPECT_THROW(builder.set_point(model.nb_unique_vertices(), moved),
                 OpenOstraException);
}

}  // namespace
}  // namespace ostra
