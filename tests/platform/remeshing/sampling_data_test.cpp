/*
 * Tests SamplingData, which holds a box model with its modifier, vertex tags, and maps from input
 * elements to the active elements that replaced them. sample_corners must tag only corner
 * vertices. updated_triangles and updated_tetrahedra must follow splits down to active
 * descendants, so that over all input elements each active element is counted once. clean_model
 * must carry tags through renumbering and fail once the model is released, and out-of-range
 * indices must throw OpenOstraException.
 */
#include "platform/remeshing/sampling_data.h"

#include <gtest/gtest.h>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/remeshing/sample_corners.h"
#include "tests/platform/remeshing/box_sampling_fixture.h"

namespace ostra {
namespace {

TEST(SamplingData, SampleCornersTagsExactlyTheCornerVertices) {
    BoxSampling box{1.};
    sample_corners(box.data);
    for (index_t u = 0; u < box.model.nb_unique_vertices(); ++u) {
        EXPECT_EQ(box.data.is_vertex_tagged(u), box.model.has_component_mesh_vertices(
                                                    u, Corner3D::component_type_static()))
            << u;
    }
    // nb_unique_vertices() is one past the last valid index.
    EXPECT_THROW(box.data.tag_unique_vertices(
                     std::vector<index_t>{box.model.nb_unique_vertices()}),
                 OpenOstraException);
}

TEST(SamplingData, UpdatedTrianglesFollowSplitsOfTheTriangleOnly) {
    BoxSampling box{1.};
    const auto& surface = *box.model.surfaces().begin();
    const auto& mesh = surface.mesh();
    const index_t nb_input = mesh.nb_polygons();
    // Before any change, a triangle maps to itself.
    EXPECT_EQ(box.data.updated_triangles(surface, 0), (std::vector<index_t>{0}));

    // A split at the barycentre replaces triangle 0 by three triangles appended after the input
    // polygons, numbered nb_input to nb_input + 2.
    const auto centre = box.data.modifier()
                            .split_triangle(surface, 0, mesh.polygon_barycenter(0))
                            .unique_vertex;
    auto updated = box.data.updated_triangles(surface, 0);
    EXPECT_EQ(updated, (std::vector<index_t>{nb_input, nb_input + 1, nb_input + 2}));

    // Splitting the outer edge of a replacing triangle gives the triangle one
    // more descendant (and its neighbour, if any, two of its own).
    const index_t child = updated[0];
    // True when the child's vertex at local index local is the split's centre. The index is taken
    // modulo 3 so that outer + 1 can wrap around.
    const auto is_centre = [&](local_index_t local) {
        const auto vertex =
            mesh.polygon_vertex({child, static_cast<local_index_t>(local % 3)});
        return box.model.unique_vertex({surface.component_id(), vertex}) == centre;
    };
    // Advances to the first local edge with neither end at the centre: the child's edge that lay
    // on triangle 0's border.
    local_index_t outer = 0;
    while (is_centre(outer) || is_centre(outer + 1)) ++outer;
    const auto edge_vertices = mesh.polygon_edge_vertices({child, outer});
    const auto middle =
        (mesh.point(edge_vertices[0]) + mesh.point(edge_vertices[1])) * 0.5;
    box.data.modifier().split_edge(surface, PolygonEdge{child, outer}, middle);
    updated = box.data.updated_triangles(surface, 0);
    // The split child becomes two, so triangle 0 has 2 + 2 = 4 descendants, all active.
    EXPECT_EQ(updated.size(), 4u);
    for (const auto triangle : updated) {
        EXPECT_TRUE(box.data.modifier().is_polygon_active(surface, triangle));
    }
    // Summed over every input triangle, the descendants must equal the active polygons in number,
    // which takes in the neighbour's split too.
    index_t total = 0;
    for (index_t t = 0; t < nb_input; ++t)
        total += box.data.updated_triangles(surface, t).size();
    index_t nb_active = 0;
    for (index_t t = 0; t < mesh.nb_polygons(); ++t) {
        nb_active += box.data.modifier().is_polygon_active(surface, t) ? 1 : 0;
    }
    EXPECT_EQ(total, nb_active);
    // nb_polygons() now also counts replaced polygons and is one past the last index.
    EXPECT_THROW(box.data.updated_triangles(surface, mesh.nb_polygons()),
                 OpenOstraException);
}

TEST(SamplingData, UpdatedTetrahedraTileTheInputTetrahedra) {
    BoxSampling box{1.};
    const auto& block = *box.model.blocks().begin();
    const auto& mesh = block.mesh();
    const index_t nb_input = mesh.nb_polyhedra();
    // Splitting tetrahedron 3 at its barycentre gives four children; splitting facet 0 of the
    // second child then refines it further.
    box.data.modifier().split_tetrahedron(block, 3, mesh.polyhedron_barycenter(3));
    EXPECT_EQ(box.data.updated_tetrahedra(block, 3).size(), 4u);
    const index_t child = box.data.updated_tetrahedra(block, 3)[1];
    box.data.modifier().split_facet(block, PolyhedronFacet{child, 0},
                                    mesh.polyhedron_facet_barycenter({child, 0}));
    index_t total = 0;
    double volume = 0;
    for (index_t t = 0; t < nb_input; ++t) {
        const auto updated = box.data.updated_tetrahedra(block, t);
        total += updated.size();
        if (t == 3) {
            for (const auto u : updated) volume += mesh.polyhedron_volume(u);
        }
    }
    // The descendants of tetrahedron 3 must fill exactly its volume.
    EXPECT_NEAR(volume, mesh.polyhedron_volume(3), 1e-12);
    index_t nb_active = 0;
    for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
        nb_active += box.data.modifier().is_tetrahedron_active(block, t) ? 1 : 0;
    }
    // Over all input tetrahedra, each active tetrahedron must be counted once, whatever the facet
    // split added.
    EXPECT_EQ(total, nb_active);
}

TEST(SamplingData, CleanKeepsTheTagsOfTheRenumberedVertices) {
    BoxSampling box{1.};
    const auto& block = *box.model.blocks().begin();
    const auto info = box.data.modifier().split_tetrahedron(
        block, 0, block.mesh().polyhedron_barycenter(0));
    // Tags the split's new vertex and vertex 0.
    box.data.tag_unique_vertices(std::vector<index_t>{info.unique_vertex, 0});
    const auto mappings = box.data.clean_model();
    // mappings sends old unique vertex indices to new ones; NO_ID marks a vertex the clean
    // removed.
    for (index_t u = 0; u < mappings.unique_vertices.size(); ++u) {
        const auto renamed = mappings.unique_vertices[u];
        if (renamed == NO_ID) continue;
        EXPECT_EQ(box.data.is_vertex_tagged(renamed), u == 0 || u == info.unique_vertex)
            << u;
    }
    box.data.release_model();
    // After release_model there is no model to clean, so a second clean throws.
    EXPECT_THROW(box.data.clean_model(), OpenOstraException);
}

}  // namespace
}  // namespace ostra
