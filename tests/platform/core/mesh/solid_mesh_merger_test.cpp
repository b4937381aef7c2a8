/*
 * Tests SolidMeshMerger, which joins several solids into one and welds vertices that lie within a
 * tolerance frame of each other. Polyhedra keep input order. Each merged vertex and polyhedron
 * records its origins as (mesh, element) pairs, and adjacencies are rebuilt across welded faces.
 * Queries past the merged counts throw OpenOstraMeshException.
 */
#include "platform/core/mesh/solid_mesh_merger.h"

#include <gtest/gtest.h>

#include "platform/core/mesh/mesh_exception.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

using Origins = std::vector<SolidMeshMerger<3>::VertexOrigin>;

// Moves every point by offset and returns the same solid.
std::unique_ptr<TetrahedralSolid<3>> translated(
    std::unique_ptr<TetrahedralSolid<3>> solid, const Vector<3>& offset) {
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    for (index_t v = 0; v < solid->nb_vertices(); ++v)
        builder->set_point(v, solid->point(v) + offset);
    return solid;
}

TEST(SolidMeshMergerTest, WeldsSharedVerticesAndKeepsPolyhedraInInputOrder) {
    const auto left = test::cube_of_six_tetrahedra();
    // The right cube spans x from 1 to 2, so its x = 0 face lands on the left cube's x = 1 face.
    const auto right = translated(test::cube_of_six_tetrahedra(), Vector<3>{{1, 0, 0}});
    const auto hybrid = test::hexahedron_pyramid_tetrahedron();
    SolidMeshMerger<3> merger{{*left, *right, *hybrid}};
    // The frame is rescaled to 0.1, so points within 0.1 of each other are welded.
    const auto merged = merger.merge(Frame<3>{}.rescale(0.1));

    // The cubes share their face x = 1; the hybrid solid's hexahedron is the
    // left cube again, so its eight corners weld onto the left cube's.
    EXPECT_EQ(merged->nb_vertices(), 8u + 4u + 2u);
    // The 6 + 6 + 3 input polyhedra, in input order.
    ASSERT_EQ(merged->nb_polyhedra(), 15u);
    for (index_t p = 0; p < 6; ++p) {
        EXPECT_EQ(merger.polyhedron_origins(p)[0],
                  (SolidMeshMerger<3>::PolyhedronOrigin{0, p}));
        EXPECT_EQ(merger.polyhedron_origins(p + 6)[0],
                  (SolidMeshMerger<3>::PolyhedronOrigin{1, p}));
    }
    // Polyhedron 12, the hexahedron, comes from a single input polyhedron.
    EXPECT_EQ(merger.polyhedron_origins(12).size(), 1u);
    EXPECT_EQ(merged->polyhedron_type(12), CellType::hexahedron);
    EXPECT_EQ(merged->polyhedron_type(13), CellType::pyramid);
    // Left cube vertex 1 at (1, 0, 0) is right cube vertex 0 and hybrid vertex 1.
    EXPECT_EQ(merger.vertex_origins(1), (Origins{{0, 1}, {1, 0}, {2, 1}}));
    EXPECT_EQ(merged->point(1), test::point(1, 0, 0));
    // Hexahedron corner 6 is (1, 1, 1), which is left cube vertex 1 + 2 + 4 = 7.
    EXPECT_EQ(merged->polyhedron_vertices(12)[6], 7u);

    // A normal mesh: linked corners, adjacencies across the welded face (the
    // two cubes use the same diagonal there).
    EXPECT_EQ(merged->polyhedra_around_vertex(1).size(),
              left->polyhedra_around_vertex(1).size() +
                  right->polyhedra_around_vertex(0).size() + 1);
    // Facet 0 of the pyramid, polyhedron 13, is joined to the hexahedron, polyhedron 12, in the
    // merged mesh.
    EXPECT_EQ(merged->polyhedron_adjacent({13, 0}), 12u);
    // There are 15 polyhedra and 14 vertices, so both indices lie one past the end.
    EXPECT_THROW(merger.polyhedron_origins(15), OpenOstraMeshException);
    EXPECT_THROW(merger.vertex_origins(14), OpenOstraMeshException);
}

TEST(SolidMeshMergerTest, AdjacenciesJoinTheMergedMeshes) {
    const auto left = test::cube_of_six_tetrahedra();
    const auto right = translated(test::cube_of_six_tetrahedra(), Vector<3>{{1, 0, 0}});
    SolidMeshMerger<3> merger{{*left, *right}};
    const auto merged = merger.merge(Frame<3>{}.rescale(0.1));
    EXPECT_EQ(merged->nb_vertices(), 12u);
    // Each cube has 6 faces of 2 triangles each, so 12 border facets. The shared face takes 2 from
    // each cube: 24 - 4 = 20.
    EXPECT_EQ(test::nb_border_facets(*merged), 20u);
}

TEST(SolidMeshMergerTest, ToleranceFrameIsAnisotropic) {
    // The tolerance reaches 0.5 along x but only 0.1 along y and z.
    const Frame<3> tolerance{
        {Vector<3>{{0.5, 0, 0}}, Vector<3>{{0, 0.1, 0}}, Vector<3>{{0, 0, 0.1}}}};
    // Offsets of 0.3 and of 0.5 along x, the latter on the limit, weld all five vertex pairs; 0.3
    // along y welds none, leaving 10 vertices.
    const struct {
        Vector<3> offset;
        index_t nb_vertices;
    } cases[] = {{Vector<3>{{0.3, 0, 0}}, 5},
                 {Vector<3>{{0, 0.3, 0}}, 10},
                 {Vector<3>{{0.5, 0, 0}}, 5}};
    for (const auto& [offset, nb_vertices] : cases) {
        const auto first = test::two_tetrahedra();
        const auto second = translated(test::two_tetrahedra(), offset);
        SolidMeshMerger<3> merger{{*first, *second}};
        const auto merged = merger.merge(tolerance);
        EXPECT_EQ(merged->nb_vertices(), nb_vertices) << offset.string();
        // Second-mesh polyhedra use the first mesh's vertices when welded.
        EXPECT_EQ(merged->polyhedron_vertices(3)[0] == merged->polyhedron_vertices(1)[0],
                  nb_vertices == 5);
    }
}

TEST(SolidMeshMergerTest, PolyhedronWithWeldedCornersIsKept) {
    auto solid = test::two_tetrahedra();
    // Vertex 3 now lies 0.05 above vertex 0, inside the 0.1 tolerance.
    TetrahedralSolidBuilder<3>::create(*solid)->set_point(3, test::point(0, 0, 0.05));
    SolidMeshMerger<3> merger{{*solid}};
    const auto merged = merger.merge(Frame<3>{}.rescale(0.1));
    ASSERT_EQ(merged->nb_polyhedra(), 2u);
    EXPECT_EQ(merged->nb_vertices(), 4u);
    const auto vertices = merged->polyhedron_vertices(0);
    // The first tetrahedron is kept even though two of its corners are now the same vertex.
    EXPECT_EQ(vertices[0], vertices[3]);
    // Merged vertex 0 comes from vertices 0 and 3 of the single input.
    EXPECT_EQ(merger.vertex_origins(0), (Origins{{0, 0}, {0, 3}}));
}

}  // namespace
}  // namespace ostra
