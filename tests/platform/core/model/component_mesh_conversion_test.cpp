/*
 * Checks that converting a BRep's surface and block meshes to another mesh type keeps what the
 * model relies on. `snapshot` records this state. It holds each element's vertices and its
 * neighbours across edges or facets, with surfaces first and then blocks. It also holds every
 * unique vertex's list of component mesh vertices. The round trip converts to the general
 * polygonal and hybrid types and back to triangles and tetrahedra. It compares snapshots and
 * checks that attributes survive. The second test adds elements the narrower types cannot hold,
 * expects each conversion to throw, and expects the model to stay consistent.
 */
#include "platform/core/model/component_mesh_conversion.h"

#include <gtest/gtest.h>

#include "model_checks.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface.h"
#include "platform/core/mesh/polygonal_surface_builder.h"
#include "platform/core/mesh/solid_mesh_builder.h"
#include "platform/core/mesh/tetrahedral_solid.h"
#include "platform/core/mesh/triangulated_surface.h"
#include "platform/core/model/tetrahedral_box_model.h"

namespace ostra {
namespace {

// What a conversion must keep of a model, component by component.
struct Snapshot {
    // One entry per element, surface polygons first and then block polyhedra, in the order the
    // model iterates its components.
    std::vector<std::vector<index_t>> element_vertices;
    // Parallel to `element_vertices`: one neighbour per polygon edge or polyhedron facet, with
    // NO_ID where there is none.
    std::vector<std::vector<index_t>> adjacents;
    // Indexed by unique vertex, keeping the order of each list.
    std::vector<ComponentMeshVertices> bindings;

    // The defaulted comparison checks all three vectors in order, so renumbered elements, rotated
    // vertex lists or reordered bindings all count as changes.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const BRep& model) {
    Snapshot result;
    for (const auto& surface : model.surfaces()) {
        const auto& mesh = surface.mesh();
        for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
            const auto vertices = mesh.polygon_vertices(polygon);
            result.element_vertices.emplace_back(vertices.begin(), vertices.end());
            auto& adjacents = result.adjacents.emplace_back();
            for (local_index_t edge = 0; edge < mesh.nb_polygon_edges(polygon); ++edge) {
                // `value_or(NO_ID)` keeps a border edge as its own slot, so the count of entries
                // per element still matches its edge count.
                adjacents.push_back(
                    mesh.polygon_adjacent({polygon, edge}).value_or(NO_ID));
            }
        }
    }
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
            const auto vertices = mesh.polyhedron_vertices(polyhedron);
            result.element_vertices.emplace_back(vertices.begin(), vertices.end());
            auto& adjacents = result.adjacents.emplace_back();
            for (local_index_t facet = 0; facet < mesh.nb_polyhedron_facets(polyhedron);
                 ++facet) {
                adjacents.push_back(
                    mesh.polyhedron_adjacent({polyhedron, facet}).value_or(NO_ID));
            }
        }
    }
    // Covers every unique vertex, including any whose list is empty.
    for (index_t unique_vertex = 0; unique_vertex < model.nb_unique_vertices();
         ++unique_vertex) {
        result.bindings.push_back(model.component_mesh_vertices(unique_vertex));
    }
    return result;
}

TEST(ComponentMeshConversion, RoundTripKeepsElementsAdjacenciesAttributesAndBindings) {
    auto model = create_tetrahedral_box_model({{2, 2, 1}, 2, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    const auto& block = *model.blocks().begin();
    const auto& surface = *model.surfaces().begin();
    // Values are set at one vertex (3) and one polyhedron (5) so that later reads show each
    // attribute moved with its element.
    block.mesh()
        .vertex_attribute_manager()
        .find_or_create_attribute<VariableAttribute, double>("height", 0.)
        ->set_value(3, 1.5);
    block.mesh()
        .polyhedron_attribute_manager()
        .find_or_create_attribute<VariableAttribute, int>("label", -1)
        ->set_value(5, 7);
    // Edges must be enabled before the edge attribute can exist. Each edge stores 10 × first +
    // second, so edge (2, 5) holds 25. After conversion the value still matches the edge's own
    // vertices even if the edges are renumbered.
    surface.mesh().enable_edges();
    const auto edge_labels =
        surface.mesh()
            .edges()
            .edge_attribute_manager()
            .find_or_create_attribute<VariableAttribute, double>("sum", 0.);
    for (index_t edge = 0; edge < surface.mesh().edges().nb_edges(); ++edge) {
        const auto [first, second] = surface.mesh().edges().edge_vertices(edge);
        edge_labels->set_value(edge, 10. * first + second);
    }
    // Taken after the attributes are set and before any conversion, as the reference for both
    // comparisons.
    const auto before = snapshot(model);

    for (const auto& each : model.surfaces()) {
        convert_surface_mesh(model, builder, each,
                             PolygonalSurface<3>::type_name_static());
        EXPECT_EQ(each.mesh().type_name(), "PolygonalSurface3D");
    }
    for (const auto& each : model.blocks()) {
        convert_block_mesh(model, builder, each, HybridSolid<3>::type_name_static());
        EXPECT_EQ(each.mesh().type_name(), "HybridSolid3D");
    }
    // The move to the general types must not reorder or re-link anything.
    EXPECT_EQ(snapshot(model), before);
    test::expect_unique_vertices_consistent(model);
    test::expect_unique_vertex_points_agree(model);

    // Converting back is possible because every element is still a triangle or a tetrahedron.
    for (const auto& each : model.surfaces()) {
        convert_surface_mesh(model, builder, each,
                             TriangulatedSurface<3>::type_name_static());
    }
    for (const auto& each : model.blocks()) {
        convert_block_mesh(model, builder, each, TetrahedralSolid<3>::type_name_static());
    }
    // A reference `dynamic_cast` throws `std::bad_cast` if the block is not a TetrahedralSolid3D,
    // so this line also checks the type.
    EXPECT_EQ(dynamic_cast<const TetrahedralSolid3D&>(block.mesh()).nb_polyhedra(), 24u);
    EXPECT_EQ(snapshot(model), before);
    EXPECT_EQ((block.mesh()
                   .vertex_attribute_manager()
                   .find_attribute<VariableAttribute, double>("height")
                   ->value(3)),
              1.5);
    EXPECT_EQ((block.mesh()
                   .polyhedron_attribute_manager()
                   .find_attribute<VariableAttribute, int>("label")
                   ->value(5)),
              7);
    // ASSERT ends the test here, before `edges()` is called on a mesh with no edges.
    ASSERT_TRUE(surface.mesh().are_edges_enabled());
    const auto& edges = surface.mesh().edges();
    const auto converted_labels =
        edges.edge_attribute_manager().find_attribute<VariableAttribute, double>("sum");
    for (index_t edge = 0; edge < edges.nb_edges(); ++edge) {
        const auto [first, second] = edges.edge_vertices(edge);
        EXPECT_EQ(converted_labels->value(edge), 10. * first + second);
    }

    // The converted meshes are followed like the first ones.
    auto& mesh = builder.modifiable_block(block.id()).modifiable_mesh();
    // Edits go to the converted mesh through the model's builder.
    auto mesh_builder = SolidMeshBuilder<3>::create(mesh);
    // Deleting every polyhedron and then the isolated vertices empties the mesh. If the model
    // still tracked the replaced mesh, its vertices would stay listed and the consistency check
    // below would fail.
    mesh_builder->delete_polyhedra(std::vector<bool>(mesh.nb_polyhedra(), true));
    mesh_builder->delete_isolated_vertices();
    EXPECT_EQ(mesh.nb_vertices(), 0u);
    test::expect_unique_vertices_consistent(model);
}

// A one-cell box, so a pyramid and a quadrangle can be built from the first existing vertices.
TEST(ComponentMeshConversion, ElementsTheTargetCannotHoldThrow) {
    auto model = create_tetrahedral_box_model({{1, 1, 1}, 1, 1., BoxInternalLine::none});
    BRepBuilder builder{model};
    const auto& block = *model.blocks().begin();
    const auto& surface = *model.surfaces().begin();
    // Converted first to the general types, which accept a pyramid and a quadrangle.
    convert_block_mesh(model, builder, block, HybridSolid<3>::type_name_static());
    convert_surface_mesh(model, builder, surface,
                         PolygonalSurface<3>::type_name_static());
    auto& solid = dynamic_cast<HybridSolid3D&>(
        builder.modifiable_block(block.id()).modifiable_mesh());
    HybridSolidBuilder<3>::create(solid)->create_pyramid({0, 1, 3, 2, 4});
    auto& polygons = dynamic_cast<PolygonalSurface3D&>(
        builder.modifiable_surface(surface.id()).modifiable_mesh());
    PolygonalSurfaceBuilder<3>::create(polygons)->create_polygon(
        std::vector<index_t>{0, 1, 3, 2});
    // The pyramid cannot become a tetrahedron, so conversion must throw.
    EXPECT_THROW(convert_block_mesh(model, builder, block,
                                    TetrahedralSolid<3>::type_name_static()),
                 OpenOstraException);
    EXPECT_THROW(convert_surface_mesh(model, builder, surface,
                                      TriangulatedSurface<3>::type_name_static()),
                 OpenOstraException);
    // A surface type is rejected for a block.
    EXPECT_THROW(convert_block_mesh(model, builder, block, "PolygonalSurface3D"),
                 OpenOstraException);
    // A failed conversion leaves the block's mesh in place.
    EXPECT_EQ(block.mesh().type_name(), "HybridSolid3D");
    test::expect_unique_vertices_consistent(model);
}

}  // namespace
}  // namespace ostra
