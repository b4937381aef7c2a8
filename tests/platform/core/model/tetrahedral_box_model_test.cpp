/*
 * Builds box models of tetrahedra with create_tetrahedral_box_model and checks their component
 * counts, boundary and incidence relations, the agreement between component meshes and topology,
 * the optional internal line, and the rejection of out-of-range options. The unique vertex counts
 * match blocks placed one after another along x, so neighbouring blocks share one surface.
 */
#include "platform/core/model/tetrahedral_box_model.h"

#include <gtest/gtest.h>

#include "model_checks.h"
#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/model/helpers/element_unique_vertices.h"

namespace ostra {
namespace {

// One set of options with its expected counts of corners, lines, surfaces and unique vertices; the
// expected block count is the options' own.
struct BoxCase {
    TetrahedralBoxModelOptions options;
    index_t nb_corners;
    index_t nb_lines;
    index_t nb_surfaces;
    index_t nb_unique_vertices;
};

TEST(TetrahedralBoxModel, ComponentsRelationsAndUniqueVerticesAreCounted) {
    const std::vector<BoxCase> cases{
        {{{1, 1, 1}, 1, 1., BoxInternalLine::none}, 8, 12, 6, 8},
        {{{2, 3, 4}, 2, 0.5, BoxInternalLine::none}, 12, 20, 11, 5 * 4 * 5},
        {{{2, 2, 3}, 3, 1., BoxInternalLine::along_z}, 16 + 2, 28 + 1, 16, 7 * 3 * 4}};
    for (const auto& [options, nb_corners, nb_lines, nb_surfaces, nb_unique_vertices] :
         cases) {
        const auto model = create_tetrahedral_box_model(options);
        EXPECT_EQ(model.nb_corners(), nb_corners);
        EXPECT_EQ(model.nb_lines(), nb_lines);
        EXPECT_EQ(model.nb_surfaces(), nb_surfaces);
        EXPECT_EQ(model.nb_blocks(), options.nb_blocks);
        EXPECT_EQ(model.nb_unique_vertices(), nb_unique_vertices);
        const auto& cells = options.block_cells;
        for (const auto& block : model.blocks()) {
            // Each grid cell gives 6 tetrahedra.
            EXPECT_EQ(block.mesh().nb_polyhedra(), 6 * cells[0] * cells[1] * cells[2]);
            // Every block is bounded by 6 surfaces, shared ones included.
            EXPECT_EQ(model.boundaries(block).size(), 6u);
        }
        index_t nb_interfaces = 0;
        for (const auto& surface : model.surfaces()) {
            EXPECT_EQ(model.boundaries(surface).size(), 4u);
            const auto nb_blocks = model.incidences(surface).size();
            EXPECT_TRUE(nb_blocks == 1 || nb_blocks == 2);
            // A surface incident to two blocks is an interface; blocks in a row have one between
            // each neighbouring pair.
            nb_interfaces += nb_blocks == 2 ? 1 : 0;
        }
        EXPECT_EQ(nb_interfaces, options.nb_blocks - 1);
        for (const auto& line : model.lines())
            EXPECT_EQ(model.boundaries(line).size(), 2u);
        test::expect_unique_vertices_consistent(model);
        test::expect_unique_vertex_points_agree(model);
    }
}

TEST(TetrahedralBoxModel, TopologyMatchesTheMeshes) {
    const auto model =
        create_tetrahedral_box_model({{2, 1, 2}, 2, 1., BoxInternalLine::none});
    for (const auto& line : model.lines()) {
        // The line's ends are the vertices of its two boundary corners.
        const auto& mesh = line.mesh();
        for (const auto& corner : model.boundaries(line)) {
            // Mesh vertex 0 of the corner stands for the corner; its unique vertex must appear
            // exactly once in the line's mesh.
            const auto corner_vertex = model.unique_vertex({corner.component_id(), 0});
            EXPECT_EQ(model.component_mesh_vertices(corner_vertex, line.id()).size(), 1u);
        }
        // One edge fewer than vertices, as an open polyline has.
        EXPECT_EQ(mesh.nb_edges() + 1, mesh.nb_vertices());
    }
    for (const auto& surface : model.surfaces()) {
        // Oriented toward increasing x, y or z: the normal's one non-zero
        // coordinate is positive.
        const auto& mesh = surface.mesh();
        for (index_t triangle = 0; triangle < mesh.nb_polygons(); ++triangle) {
            const auto normal = mesh.polygon_normal(triangle);
            ASSERT_TRUE(normal.has_value());
            EXPECT_DOUBLE_EQ((*normal)[0] + (*normal)[1] + (*normal)[2], 1.);
        }
        for (const auto& line : model.boundaries(surface)) {
            // Every vertex of a boundary line must be bound to exactly one vertex of the surface
            // mesh, so line and surface meshes are joined through unique vertices without
            // duplicates.
            for (index_t vertex = 0; vertex < line.mesh().nb_vertices(); ++vertex) {
                const auto unique_vertex =
                    model.unique_vertex({line.component_id(), vertex});
                EXPECT_EQ(
                    model.component_mesh_vertices(unique_vertex, surface.id()).size(),
                    1u);
            }
        }
    }
}

TEST(TetrahedralBoxModel, SurfaceTrianglesAreBorderFacetsOfTheIncidentBlocks) {
    const auto model =
        create_tetrahedral_box_model({{2, 3, 2}, 2, 1., BoxInternalLine::none});
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        index_t nb_border_facets = 0;
        // Counts the tetrahedron facets on the border, checking on the way that every tetrahedron
        // has positive volume.
        for (index_t tetrahedron = 0; tetrahedron < mesh.nb_polyhedra(); ++tetrahedron) {
            EXPECT_GT(mesh.polyhedron_volume(tetrahedron), 0.);
            for (local_index_t facet = 0; facet < 4; ++facet) {
                nb_border_facets +=
                    mesh.is_polyhedron_facet_on_border({tetrahedron, facet}) ? 1 : 0;
            }
        }
        index_t nb_boundary_triangles = 0;
        for (const auto& surface : model.boundaries(block)) {
            const auto& triangles = surface.mesh();
            nb_boundary_triangles += triangles.nb_polygons();
            for (index_t triangle = 0; triangle < triangles.nb_polygons(); ++triangle) {
                // Gathers the block's own vertices for the triangle's three unique vertices; each
                // must occur once in the block mesh.
                PolyhedronFacetVertices vertices;
                for (const auto unique_vertex :
                     polygon_unique_vertices(model, surface, triangle)) {
                    const auto block_vertices =
                        model.component_mesh_vertices(unique_vertex, block.id());
                    ASSERT_EQ(block_vertices.size(), 1u);
                    vertices.push_back(block_vertices[0]);
                }
                const auto facet = mesh.polyhedron_facet_from_vertices(vertices);
                ASSERT_TRUE(facet.has_value()) << "triangle " << triangle;
                // The triangle must be a facet of a tetrahedron on the block's border; the
                // interface surface counts for both blocks because each block has its own mesh.
                EXPECT_TRUE(mesh.is_polyhedron_facet_on_border(*facet));
            }
        }
        EXPECT_EQ(nb_border_facets, nb_boundary_triangles);
    }
}

TEST(TetrahedralBoxModel, InternalLineLiesInsideTheFirstBlock) {
    const auto model =
        create_tetrahedral_box_model({{2, 2, 4}, 2, 1., BoxInternalLine::along_z});
    const auto& first = *model.blocks().begin();
    // With along_z the first block gets the one internal line, and the line's 2 end corners are
    // internal to that block as well.
    ASSERT_EQ(model.internal_lines(first).size(), 1u);
    const auto& line = *model.internal_lines(first).begin();
    EXPECT_EQ(line.mesh().nb_edges(), 2u);
    EXPECT_EQ(model.embedding_blocks(line).begin()->id(), first.id());
    EXPECT_EQ(model.internal_corners(first).size(), 2u);
    for (const auto& corner : model.boundaries(line)) {
        EXPECT_TRUE(model.is_internal(corner.component_id(), first.component_id()));
    }
    for (index_t vertex = 0; vertex < line.mesh().nb_vertices(); ++vertex) {
        const auto unique_vertex = model.unique_vertex({line.component_id(), vertex});
        // No vertex of the line, ends included, lies on a surface, and each maps to one interior
        // block vertex at the same point, so the line runs through the block's mesh.
        EXPECT_FALSE(
            model.has_component_mesh_vertices(unique_vertex, ComponentType::surface()));
        const auto block_vertices =
            model.component_mesh_vertices(unique_vertex, first.id());
        ASSERT_EQ(block_vertices.size(), 1u);
        EXPECT_FALSE(first.mesh().is_vertex_on_border(block_vertices[0]));
        EXPECT_EQ(line.mesh().point(vertex), first.mesh().point(block_vertices[0]));
    }
}

TEST(TetrahedralBoxModel, OptionsOutOfRangeThrow) {
    // Zero cells along an axis, zero blocks and a zero third option each throw. The last set uses
    // values that each pass elsewhere, yet it is rejected with along_z for these cells and one
    // block.
    for (const TetrahedralBoxModelOptions& options :
         {TetrahedralBoxModelOptions{{0, 1, 1}, 1, 1., BoxInternalLine::none},
          TetrahedralBoxModelOptions{{1, 1, 1}, 0, 1., BoxInternalLine::none},
          TetrahedralBoxModelOptions{{1, 1, 1}, 1, 0., BoxInternalLine::none},
          TetrahedralBoxModelOptions{{2, 2, 2}, 1, 1., BoxInternalLine::along_z}}) {
        EXPECT_THROW(create_tetrahedral_box_model(options), OpenOstraException);
    }
}

}  // namespace
}  // namespace ostra
