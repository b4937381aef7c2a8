/*
 * Tests conversion between mesh classes. convert_mesh takes the target type as a template
 * argument; convert_solid_mesh and convert_surface_mesh take its type name. Converted meshes must
 * keep points, elements, adjacencies, vertex-to-element links and vertex, element and edge
 * attributes, as deep copies independent of the source. A target that cannot hold every element,
 * or a target of another kind, makes the conversion throw OpenOstraMeshException.
 */
#include "platform/core/mesh/mesh_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/mesh/triangulated_surface_builder.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// Compares two solids element by element. The ASSERTs on the counts end the test before the loops
// could index past the smaller mesh.
void expect_same_solids(const SolidMesh<3>& first, const SolidMesh<3>& second) {
    ASSERT_EQ(first.nb_vertices(), second.nb_vertices());
    ASSERT_EQ(first.nb_polyhedra(), second.nb_polyhedra());
    for (index_t v = 0; v < first.nb_vertices(); ++v) {
        EXPECT_EQ(first.point(v), second.point(v));
        EXPECT_EQ(first.polyhedra_around_vertex(v), second.polyhedra_around_vertex(v));
    }
    for (index_t p = 0; p < first.nb_polyhedra(); ++p) {
        EXPECT_EQ(first.polyhedron_type(p), second.polyhedron_type(p));
        EXPECT_TRUE(std::ranges::equal(first.polyhedron_vertices(p),
                                       second.polyhedron_vertices(p)));
        // Every local facet is compared, so a border facet must be a border in both meshes and an
        // inner facet must name the same neighbour.
        for (local_index_t f = 0; f < first.nb_polyhedron_facets(p); ++f) {
            EXPECT_EQ(first.polyhedron_adjacent({p, f}),
                      second.polyhedron_adjacent({p, f}));
        }
    }
}

TEST(MeshConversionTest, TetrahedralToHybridAndBackKeepsEverything) {
    auto solid = test::cube_of_six_tetrahedra();
    // The fixture computes no adjacency, so it is computed here to give the comparison real
    // neighbours.
    TetrahedralSolidBuilder<3>::create(*solid)->compute_polyhedron_adjacencies();
    auto heights =
        solid->vertex_attribute_manager().find_or_create_attribute<VariableAttribute>(
            "height", 0.);
    // Each height is the vertex's z coordinate; for example vertex 7 at (1, 1, 1) gets 1.
    for (index_t v = 0; v < solid->nb_vertices(); ++v)
        heights->set_value(v, solid->point(v)[2]);
    solid->polyhedron_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("id", 0)
        ->set_value(4, 7);
    // Edges exist only once enabled; the marked edge then shows that edges and their attributes
    // are converted too.
    solid->enable_edges();
    solid->edges()
        .edge_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("mark", false)
        ->set_value(3, true);

    const auto hybrid = convert_mesh<HybridSolid<3>>(*solid);
    expect_same_solids(*solid, *hybrid);
    EXPECT_EQ((hybrid->polyhedron_attribute_manager()
                   .find_attribute<VariableAttribute, int>("id")
                   ->value(4)),
              7);
    ASSERT_TRUE(hybrid->are_edges_enabled());
    EXPECT_EQ(hybrid->edges().nb_edges(), solid->edges().nb_edges());
    EXPECT_TRUE((hybrid->edges()
                     .edge_attribute_manager()
                     .find_attribute<VariableAttribute, bool>("mark")
                     ->value(3)));

    // Deep copies: the converted mesh and its attributes live on their own.
    heights->set_value(0, 42.);
    const auto copied =
        hybrid->vertex_attribute_manager().find_attribute<VariableAttribute, double>(
            "height");
    // Vertex 0 is at z = 0, so the copy still holds 0 after the source value was set to 42.
    EXPECT_EQ(copied->value(0), 0.);
    EXPECT_EQ(copied->value(7), 1.);
    // Moving a point of the converted mesh must leave the source mesh unchanged.
    HybridSolidBuilder<3>::create(*hybrid)->set_point(0, test::point(-1, 0, 0));
    EXPECT_EQ(solid->point(0), test::point(0, 0, 0));
    EXPECT_EQ(hybrid->point(0), test::point(-1, 0, 0));

    const auto back =
        convert_solid_mesh(*hybrid, TetrahedralSolid<3>::type_name_static());
    EXPECT_EQ(back->type_name(), "TetrahedralSolid3D");
    expect_same_solids(*hybrid, *back);
}

TEST(MeshConversionTest, StorageMustTakeEveryElement) {
    const auto hybrid = test::hexahedron_pyramid_tetrahedron();
    // The hexahedron and the pyramid have no place in a tetrahedral solid, so the conversion
    // throws rather than dropping them.
    EXPECT_THROW(convert_mesh<TetrahedralSolid<3>>(*hybrid), OpenOstraMeshException);
    // The name of a surface class is refused as the target of a solid conversion.
    EXPECT_THROW(convert_solid_mesh(*hybrid, "PolygonalSurface3D"),
                 OpenOstraMeshException);
    const auto copy = convert_solid_mesh(*hybrid, HybridSolid<3>::type_name_static());
    expect_same_solids(*hybrid, *copy);
    // The builder's mesh already holds the converted elements, and copying the solid into it must
    // throw.
    EXPECT_THROW(create_builder(*convert_mesh<HybridSolid<3>>(*hybrid))->copy(*hybrid),
                 OpenOstraMeshException);

    const auto surface = test::quadrangle_and_triangle();
    // The quadrangle cannot be stored in a triangulated surface.
    EXPECT_THROW(convert_mesh<TriangulatedSurface<3>>(*surface), OpenOstraMeshException);
}

TEST(MeshConversionTest, TriangulatedToPolygonalAndBackKeepsEverything) {
    auto triangles = TriangulatedSurface<3>::create();
    auto builder = TriangulatedSurfaceBuilder<3>::create(*triangles);
    for (const auto& p : {test::point(0, 0, 0), test::point(1, 0, 0),
                          test::point(1, 1, 0), test::point(0, 1, 0)}) {
        builder->create_point(p);
    }
    builder->create_triangle({0, 1, 2});
    builder->create_triangle({0, 2, 3});
    // Adjacencies are computed so that their conversion can be checked.
    builder->compute_polygon_adjacencies();
    triangles->polygon_attribute_manager()
        .find_or_create_attribute<VariableAttribute>("area", 0.)
        ->set_value(1, 0.5);

    const auto polygons = convert_mesh<PolygonalSurface<3>>(*triangles);
    const auto back =
        convert_surface_mesh(*polygons, TriangulatedSurface<3>::type_name_static());
    // The polygonal copy and the triangulated surface converted back from it are both checked
    // through the shared SurfaceMesh interface.
    for (const SurfaceMesh<3>* converted :
         {static_cast<SurfaceMesh<3>*>(polygons.get()), back.get()}) {
        ASSERT_EQ(converted->nb_polygons(), 2u);
        EXPECT_EQ(converted->nb_vertices(), 4u);
        EXPECT_EQ(converted->point(2), test::point(1, 1, 0));
        EXPECT_TRUE(std::ranges::equal(converted->polygon_vertices(1),
                                       triangles->polygon_vertices(1)));
        // Edge 2 of triangle (0, 1, 2) runs from vertex 2 to vertex 0, the side it shares with
        // triangle (0, 2, 3), polygon 1.
        EXPECT_EQ(converted->polygon_adjacent({0, 2}), 1u);
        EXPECT_EQ(converted->polygons_around_vertex(0),
                  triangles->polygons_around_vertex(0));
        EXPECT_EQ((converted->polygon_attribute_manager()
                       .find_attribute<VariableAttribute, double>("area")
                       ->value(1)),
                  0.5);
    }
    EXPECT_EQ(back->type_name(), "TriangulatedSurface3D");
}

}  // namespace
}  // namespace ostra
