/*
 * Exercises solid meshes built from shared fixtures: two tetrahedra, a cube of six tetrahedra and
 * a hexahedron-pyramid-tetrahedron hybrid. Each test edits a solid through a builder and then
 * checks what the solid's queries return. Adjacency is set by the builder's
 * compute_polyhedron_adjacencies or compute_replacement_adjacencies, whose result is 0 in the
 * manifold cases here and 1 when a third cell is added on a facet. Edge and facet tables exist
 * only after enable_edges or enable_facets. Deletions must renumber polyhedra, vertices,
 * attributes, adjacencies, vertex links and tables together.
 */
#include "platform/core/mesh/solid_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

#include "platform/core/mesh/mesh_exception.h"
#include "tests/platform/core/mesh/mesh_fixtures.h"

namespace ostra {
namespace {

// Compares each facet of one polyhedron with the wanted vertex set, ignoring order, and returns
// the first match. With no match it records a non-fatal failure and returns a default
// PolyhedronFacet, so the calling test keeps running.
PolyhedronFacet facet_with_vertices(const SolidMesh<3>& solid, index_t polyhedron,
                                    std::set<index_t> vertices) {
    for (local_index_t facet = 0; facet < solid.nb_polyhedron_facets(polyhedron);
         ++facet) {
        const auto facet_vertices = solid.polyhedron_facet_vertices({polyhedron, facet});
        if (std::set<index_t>(facet_vertices.begin(), facet_vertices.end()) == vertices) {
            return {polyhedron, facet};
        }
    }
    ADD_FAILURE() << "no such facet";
    return {};
}

// The instance name from type_name and the static type_name_static give the same string for
// HybridSolid.
TEST(SolidMeshTest, TypeNames) {
    EXPECT_EQ(TetrahedralSolid<3>::create()->type_name(), "TetrahedralSolid3D");
    EXPECT_EQ(HybridSolid<3>::create()->type_name(), "HybridSolid3D");
    EXPECT_EQ(HybridSolid<3>::type_name_static(), "HybridSolid3D");
}

// Before adjacency is computed, all 8 facets of the two tetrahedra count as border. Afterwards the
// shared facet {1, 2, 3} is inner on both sides, which leaves 6.
TEST(SolidMeshTest, AdjacencyAcrossSharedFacet) {
    auto solid = test::two_tetrahedra();
    EXPECT_EQ(test::nb_border_facets(*solid), 8u);
    EXPECT_EQ(
        TetrahedralSolidBuilder<3>::create(*solid)->compute_polyhedron_adjacencies(), 0u);
    // Facet 0 is opposite vertex 0: {1, 2, 3}.
    const PolyhedronFacet shared{0, 0};
    EXPECT_EQ(solid->polyhedron_adjacent(shared), 1u);
    const auto across = solid->polyhedron_adjacent_facet(shared);
    ASSERT_TRUE(across);
    // In tetrahedron 1, local vertex 3 is mesh vertex 4 (see vertex_in_polyhedron below), so its
    // facet 3 is the shared {1, 2, 3}.
    EXPECT_EQ(*across, (PolyhedronFacet{1, 3}));
    EXPECT_EQ(solid->polyhedron_adjacent_facet(*across), shared);
    EXPECT_EQ(test::nb_border_facets(*solid), 6u);
    // Facet 1 of tetrahedron 0 lies on the border, so it has no adjacent polyhedron.
    EXPECT_FALSE(solid->polyhedron_adjacent({0, 1}));
    // The two cells list the shared facet in opposite orders.
    const auto mine = solid->polyhedron_facet_normal(shared);
    const auto theirs = solid->polyhedron_facet_normal(*across);
    // Both normals come back as optionals. A dot product of -1 means they are unit vectors
    // pointing in opposite directions.
    EXPECT_NEAR(mine->dot(*theirs), -1., 1e-12);
}

TEST(SolidMeshTest, QueriesAroundVerticesEdgesAndFacets) {
    auto solid = test::two_tetrahedra();
    TetrahedralSolidBuilder<3>::create(*solid)->compute_polyhedron_adjacencies();
    // Vertex 2 is local vertex 2 of tetrahedron 0 and local vertex 1 of tetrahedron 1. Vertex 4
    // belongs to tetrahedron 1 only.
    EXPECT_EQ(solid->polyhedra_around_vertex(2), (PolyhedraAroundVertex{{0, 2}, {1, 1}}));
    EXPECT_EQ(solid->polyhedra_around_vertex(4), (PolyhedraAroundVertex{{1, 3}}));
    // Edge {1, 3} lies in both cells. Vertices 0 and 4 never share a cell, so {0, 4} gives an
    // empty list.
    EXPECT_EQ(solid->polyhedra_around_edge({1, 3}), (PolyhedraAroundEdge{0, 1}));
    EXPECT_EQ(solid->polyhedra_around_edge({0, 4}), PolyhedraAroundEdge{});
    EXPECT_EQ(solid->vertex_in_polyhedron(1, 4), local_index_t{3});
    EXPECT_FALSE(solid->vertex_in_polyhedron(1, 0));

    // The facet lookup ignores vertex order: {3, 1, 2} finds the shared facet from both sides. {0,
    // 1, 4} is no cell's facet, and {4, 3, 2} is the facet of tetrahedron 1 opposite its local
    // vertex 0.
    EXPECT_EQ(solid->polyhedra_from_facet_vertices({3, 1, 2}),
              (PolyhedronFacets{{0, 0}, {1, 3}}));
    EXPECT_EQ(solid->polyhedron_facet_from_vertices({0, 1, 4}), std::nullopt);
    EXPECT_EQ(solid->polyhedron_facet_from_vertices({4, 3, 2}), (PolyhedronFacet{1, 0}));

    const auto edge = solid->polyhedron_facet_edge_from_vertices({2, 3});
    ASSERT_TRUE(edge);
    EXPECT_EQ(solid->polyhedron_facet_edge_vertices(*edge),
              (std::array<index_t, 2>{2, 3}));
    // With the polyhedron argument, the edge found for {3, 4} belongs to polyhedron 1.
    const auto in_second = solid->polyhedron_facet_edge_from_vertices({3, 4}, 1);
    ASSERT_TRUE(in_second);
    EXPECT_EQ(in_second->polyhedron_facet.polyhedron, 1u);
    EXPECT_EQ(solid->polyhedron_facet_edge_vertices(*in_second),
              (std::array<index_t, 2>{3, 4}));
    EXPECT_FALSE(solid->polyhedron_facet_edge_from_vertices({0, 4}));

    // Local vertex 1 of facet 0 of tetrahedron 0 is mesh vertex 3. The id form and the vertex form
    // both return it.
    const PolyhedronFacetVertex facet_vertex{{0, 0}, 1};
    EXPECT_EQ(solid->polyhedron_facet_vertex_id(facet_vertex), 3);
    EXPECT_EQ(solid->polyhedron_facet_vertex(facet_vertex), 3u);
    // A tetrahedron has 6 edges. Facet 3 of tetrahedron 1 is the one opposite its local vertex 3
    // (mesh vertex 4).
    EXPECT_EQ(solid->polyhedron_edges_vertices(0).size(), 6u);
    EXPECT_EQ(solid->polyhedron_facets_vertices(1)[3],
              (PolyhedronFacetVertices{1, 2, 3}));
    EXPECT_TRUE(solid->is_vertex_on_border(0));
}

// The new tetrahedron {apex, 1, 3, 2} makes facet {1, 2, 3} belong to three cells.
TEST(SolidMeshTest, FacetSharedByThreePolyhedraIsNonManifold) {
    auto solid = test::two_tetrahedra();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    const auto apex = builder->create_point(test::point(-1, -1, -1));
    builder->create_tetrahedron({apex, 1, 3, 2});
    // The count is 1, and neither of the first two cells is linked across the facet any more.
    EXPECT_EQ(builder->compute_polyhedron_adjacencies(), 1u);
    EXPECT_FALSE(solid->polyhedron_adjacent({0, 0}));
    EXPECT_FALSE(solid->polyhedron_adjacent({1, 3}));
    // Recomputing only around polyhedron 0 reports the same facet and still leaves it unlinked.
    EXPECT_EQ(builder->compute_polyhedron_adjacencies(std::vector<index_t>{0}), 1u);
    EXPECT_FALSE(solid->polyhedron_adjacent({0, 0}));
}

// The six tetrahedra all contain the main diagonal 0-7. That is why vertex 0 and edge {0, 7} each
// see all 6 cells. The 6 cube faces split into 2 triangles each, giving the 12 border facets.
TEST(SolidMeshTest, CubeOfSixTetrahedra) {
    auto solid = test::cube_of_six_tetrahedra();
    TetrahedralSolidBuilder<3>::create(*solid)->compute_polyhedron_adjacencies();
    EXPECT_EQ(test::nb_border_facets(*solid), 12u);
    double volume = 0;
    for (index_t p = 0; p < solid->nb_polyhedra(); ++p)
        volume += solid->polyhedron_volume(p);
    // The volumes sum to 1, the volume of the unit cube.
    EXPECT_NEAR(volume, 1., 1e-12);
    EXPECT_EQ(solid->polyhedra_around_vertex(0).size(), 6u);
    EXPECT_EQ(solid->polyhedra_around_edge({0, 7}).size(), 6u);
    solid->enable_edges();
    solid->enable_facets();
    // 12 cube edges, 6 face diagonals, the main diagonal; 12 border and 6
    // inner facets.
    EXPECT_EQ(solid->edges().nb_edges(), 19u);
    EXPECT_EQ(solid->facets().nb_facets(), 18u);
    // The edge is queried as {7, 0} but read back as {0, 7}.
    const auto diagonal = solid->edges().edge_from_vertices({7, 0});
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(solid->edges().edge_vertices(*diagonal), (std::array<index_t, 2>{0, 7}));
    const auto facet = solid->facets().facet_from_vertices({7, 0, 1});
    ASSERT_TRUE(facet);
    const auto facet_vertices = solid->facets().facet_vertices(*facet);
    EXPECT_EQ(std::set<index_t>(facet_vertices.begin(), facet_vertices.end()),
              (std::set<index_t>{0, 1, 7}));
    // {1, 2, 4} is no facet of any tetrahedron, so the lookup gives nothing.
    EXPECT_FALSE(solid->facets().facet_from_vertices({1, 2, 4}));
}

// The adjacency of every active polyhedron facet.
std::vector<std::optional<index_t>> active_adjacencies(const SolidMesh<3>& solid) {
    std::vector<std::optional<index_t>> adjacencies;
    for (index_t p = 0; p < solid.nb_polyhedra(); ++p) {
        // Inactive cells are skipped, so a list taken after a local update and one taken after a
        // full recompute walk the same cells in the same order.
        if (!solid.is_polyhedron_active(p)) continue;
        for (local_index_t f = 0; f < solid.nb_polyhedron_facets(p); ++f) {
            adjacencies.push_back(solid.polyhedron_adjacent({p, f}));
        }
    }
    return adjacencies;
}

// Replacements in the cube of six tetrahedra (0 {0,1,3,7}, 1 {0,1,5,7},
// 2 {0,2,3,7}, ...): the local update agrees with a whole recomputation,
// across inner facets, facets the replaced tetrahedra shared with their
// neighbours, border facets, and facets found through the vertex links.
TEST(SolidMeshTest, ReplacementAdjacenciesMatchAWholeRecomputation) {
    // The polyhedra in replaced are deactivated and passed to compute_replacement_adjacencies. The
    // tetrahedra in created are added in their place.
    struct Case {
        const char* name;
        std::vector<index_t> replaced;
        std::vector<std::array<index_t, 4>> created;
    };
    const std::vector<Case> cases{
        // Two tetrahedra into three around the new edge 3-5.
        {"two into three", {0, 1}, {{3, 5, 0, 1}, {3, 5, 1, 7}, {3, 5, 7, 0}}},
        // Vertex 3 merged into 1: tetrahedron 0 vanishes, 2 is copied; the
        // copy's facet {0, 1, 7} faces tetrahedron 1 through the vanished
        // one, and its border facet {0, 1, 2} is new.
        {"collapse", {0, 2}, {{0, 2, 1, 7}}},
        // Nothing replaced: every facet is looked up around its vertices.
        {"same tetrahedron again", {}, {{0, 1, 3, 7}}},
    };
    for (const auto& [name, replaced, created] : cases) {
        SCOPED_TRACE(name);
        auto solid = test::cube_of_six_tetrahedra();
        auto builder = TetrahedralSolidBuilder<3>::create(*solid);
        builder->compute_polyhedron_adjacencies();
        // When nothing is listed, tetrahedron 0 is still deactivated, so its recreated copy does
        // not make facets shared by three active cells.
        if (replaced.empty()) builder->deactivate_polyhedron(0);
        for (const auto polyhedron : replaced) builder->deactivate_polyhedron(polyhedron);
        std::vector<index_t> new_polyhedra;
        for (const auto& vertices : created) {
            new_polyhedra.push_back(builder->create_tetrahedron(vertices));
        }
        // The local update must report 0, like a full recompute would on this manifold result.
        EXPECT_EQ(builder->compute_replacement_adjacencies(replaced, new_polyhedra), 0u);
        const auto local = active_adjacencies(*solid);
        // A full recompute of the same mesh is the reference. The lists must match facet by facet.
        builder->compute_polyhedron_adjacencies();
        EXPECT_EQ(local, active_adjacencies(*solid));
    }
}

// The tables are never enabled here, so both accessors throw.
TEST(SolidMeshTest, EdgeAndFacetTablesRequireEnabling) {
    auto solid = test::two_tetrahedra();
    EXPECT_THROW(solid->edges(), OpenOstraMeshException);
    EXPECT_THROW(solid->facets(), OpenOstraMeshException);
}

TEST(SolidMeshTest, DeletingPolyhedraRemapsEverythingInStep) {
    auto solid = test::cube_of_six_tetrahedra();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    builder->compute_polyhedron_adjacencies();
    solid->enable_edges();
    solid->enable_facets();
    // Each polyhedron stores its own old index, so after deletion the value in a slot shows which
    // old cell moved there.
    auto ids = solid->polyhedron_attribute_manager()
                   .find_or_create_attribute<VariableAttribute, index_t>("id", NO_ID);
    for (index_t p = 0; p < 6; ++p) ids->set_value(p, p);
    auto facet_marks = solid->facets()
                           .facet_attribute_manager()
                           .find_or_create_attribute<VariableAttribute, int>("mark", 0);
    // Mark every facet with the sum of its vertices, to check it follows.
    for (index_t f = 0; f < solid->facets().nb_facets(); ++f) {
        int sum = 0;
        for (const auto v : solid->facets().facet_vertices(f)) sum += static_cast<int>(v);
        facet_marks->set_value(f, sum);
    }
    // Polyhedra 1 and 3 (paths 0-1-5-7 and 0-2-6-7) are not adjacent to each other.
    const auto old_to_new =
        builder->delete_polyhedra({false, true, false, true, false, false});
    EXPECT_EQ(old_to_new, (std::vector<index_t>{0, NO_ID, 1, NO_ID, 2, 3}));
    ASSERT_EQ(solid->nb_polyhedra(), 4u);
    for (index_t p = 0; p < 4; ++p) {
        EXPECT_EQ(ids->value(p), (std::array<index_t, 4>{0, 2, 4, 5}[p]));
        for (local_index_t f = 0; f < 4; ++f) {
            const auto adjacent = solid->polyhedron_adjacent({p, f});
            if (!adjacent) continue;
            // No remaining adjacency may point past the 4 surviving cells, and each one must also
            // have its facet on the other side.
            ASSERT_LT(*adjacent, 4u);
            EXPECT_EQ(solid->polyhedron_adjacent_facet({p, f}).has_value(), true);
        }
    }
    // Adjacency after the deletion is what a fresh computation gives.
    std::vector<index_t> before;
    for (index_t p = 0; p < 4; ++p) {
        for (local_index_t f = 0; f < 4; ++f)
            before.push_back(solid->polyhedron_adjacent({p, f}).value_or(NO_ID));
    }
    // The full recompute must leave every facet's adjacency as the deletion left it.
    builder->compute_polyhedron_adjacencies();
    std::vector<index_t> after;
    for (index_t p = 0; p < 4; ++p) {
        for (local_index_t f = 0; f < 4; ++f)
            after.push_back(solid->polyhedron_adjacent({p, f}).value_or(NO_ID));
    }
    EXPECT_EQ(before, after);
    // Tables hold exactly the parts of the remaining polyhedra.
    std::set<std::set<index_t>> facets;
    std::set<std::set<index_t>> edges;
    for (index_t p = 0; p < 4; ++p) {
        for (const auto& facet : solid->polyhedron_facets_vertices(p)) {
            facets.insert(std::set<index_t>(facet.begin(), facet.end()));
        }
        for (const auto& edge : solid->polyhedron_edges_vertices(p)) {
            edges.insert({edge[0], edge[1]});
        }
    }
    // Counting distinct vertex sets of facets and edges of the survivors shows that the tables
    // dropped exactly the parts no survivor uses.
    EXPECT_EQ(solid->facets().nb_facets(), facets.size());
    EXPECT_EQ(solid->edges().nb_edges(), edges.size());
    for (index_t f = 0; f < solid->facets().nb_facets(); ++f) {
        int sum = 0;
        for (const auto v : solid->facets().facet_vertices(f)) sum += static_cast<int>(v);
        EXPECT_EQ(facet_marks->value(f), sum);
    }
    // Every vertex link must point to a corner that holds that vertex.
    for (index_t v = 0; v < 8; ++v) {
        for (const auto& around : solid->polyhedra_around_vertex(v)) {
            EXPECT_EQ(solid->polyhedron_vertex(around), v);
        }
    }
}

// The fixture has vertices 0 to 4. Vertices 5 and 6 are added, and the new tetrahedron (polyhedron
// 2) uses 6, so only 5 is isolated.
TEST(SolidMeshTest, DeletingVerticesRenumbersPolyhedraAndTables) {
    auto solid = test::two_tetrahedra();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    solid->enable_edges();
    const auto extra = builder->create_point(test::point(5, 5, 5));
    builder->create_point(test::point(6, 6, 6));
    builder->create_tetrahedron({extra + 1, 1, 2, 3});
    auto tags = solid->vertex_attribute_manager()
                    .find_or_create_attribute<VariableAttribute, int>("tag", 0);
    for (index_t v = 0; v < solid->nb_vertices(); ++v)
        tags->set_value(v, static_cast<int>(v));

    // A mask of 6 entries for 7 vertices throws. So does deleting vertex 1, which cells still use.
    EXPECT_THROW(builder->delete_vertices(std::vector<bool>(6, false)),
                 OpenOstraMeshException);
    std::vector<bool> used_vertex(7, false);
    used_vertex[1] = true;
    EXPECT_THROW(builder->delete_vertices(used_vertex), OpenOstraMeshException);

    // Only vertex 5 goes, and vertex 6 becomes 5. Its tag, its point, corner {2, 0}, its link and
    // the edge table all follow, so {6, 1} no longer exists.
    EXPECT_EQ(builder->delete_isolated_vertices(),
              (std::vector<index_t>{0, 1, 2, 3, 4, NO_ID, 5}));
    EXPECT_EQ(solid->nb_vertices(), 6u);
    EXPECT_EQ(tags->value(5), 6);
    EXPECT_EQ(solid->point(5), test::point(6, 6, 6));
    EXPECT_EQ(solid->polyhedron_vertex({2, 0}), 5u);
    EXPECT_EQ(solid->polyhedra_around_vertex(5), (PolyhedraAroundVertex{{2, 0}}));
    EXPECT_TRUE(solid->edges().edge_from_vertices({5, 1}));
    EXPECT_FALSE(solid->edges().edge_from_vertices({6, 1}));
}

// After every vertex is disassociated, no vertex lists any polyhedron, even though the polyhedra
// still store their vertices.
TEST(SolidMeshTest, DisassociatedVerticesCountAsIsolatedUntilRelinked) {
    auto solid = test::two_tetrahedra();
    auto builder = SolidMeshBuilder<3>::create(*solid);
    for (index_t v = 0; v < solid->nb_vertices(); ++v) {
        builder->disassociate_polyhedron_vertex_to_vertex(v);
    }
    EXPECT_TRUE(solid->polyhedra_around_vertex(1).empty());
    // Deleting tetrahedron 0 leaves old tetrahedron 1, with vertices {1, 2, 3, 4}, as polyhedron
    // 0.
    builder->delete_polyhedra({true, false});
    EXPECT_TRUE(solid->polyhedra_around_vertex(4).empty());
    // Each corner is linked twice to the vertex it stores. The single entry expected for vertex 3
    // below shows the second link adds nothing.
    for (local_index_t j = 0; j < 4; ++j) {
        builder->associate_polyhedron_vertex_to_vertex({0, j},
                                                       solid->polyhedron_vertex({0, j}));
        builder->associate_polyhedron_vertex_to_vertex({0, j},
                                                       solid->polyhedron_vertex({0, j}));
    }
    // Linking corner {0, 0} to vertex 0, which that corner does not store, throws.
    EXPECT_THROW(builder->associate_polyhedron_vertex_to_vertex({0, 0}, 0),
                 OpenOstraMeshException);
    // Vertex 0 has no links, so it is removed and the others shift down by one. The remaining cell
    // then reads {0, 1, 2, 3}.
    EXPECT_EQ(builder->delete_isolated_vertices(),
              (std::vector<index_t>{NO_ID, 0, 1, 2, 3}));
    EXPECT_EQ(solid->polyhedra_around_vertex(3), (PolyhedraAroundVertex{{0, 3}}));
    EXPECT_EQ(solid->polyhedron_vertices(0), (std::vector<index_t>{0, 1, 2, 3}));
}

// The fixture comes with adjacency already set, and no builder is called here.
TEST(SolidMeshTest, HybridCellsAreAdjacentAcrossQuadrangleAndTriangleFacets) {
    const auto solid = test::hexahedron_pyramid_tetrahedron();
    EXPECT_EQ(solid->polyhedron_type(0), CellType::hexahedron);
    EXPECT_EQ(solid->polyhedron_type(1), CellType::pyramid);
    EXPECT_EQ(solid->polyhedron_type(2), CellType::tetrahedron);
    // The hexahedron's top {4, 5, 6, 7} is its facet 5 and faces the pyramid's base, facet 0. The
    // pyramid's side {4, 5, 8} faces the tetrahedron.
    const auto top = facet_with_vertices(*solid, 0, {4, 5, 6, 7});
    EXPECT_EQ(top.facet_id, 5);
    EXPECT_EQ(solid->polyhedron_adjacent(top), 1u);
    EXPECT_EQ(solid->polyhedron_adjacent_facet(top), (PolyhedronFacet{1, 0}));
    const auto side = facet_with_vertices(*solid, 1, {4, 5, 8});
    EXPECT_EQ(solid->polyhedron_adjacent(side), 2u);
    // Border facets number 6 - 1 for the hexahedron, 5 - 2 for the pyramid and 4 - 1 for the
    // tetrahedron.
    EXPECT_EQ(test::nb_border_facets(*solid), 5u + 3u + 3u);
    // The hexahedron spans a unit cube, so its volume is 1.
    EXPECT_NEAR(solid->polyhedron_volume(0), 1., 1e-12);
    EXPECT_GT(solid->polyhedron_volume(1), 0.);
    EXPECT_GT(solid->polyhedron_volume(2), 0.);
    EXPECT_EQ(solid->polyhedra_around_vertex(5).size(), 3u);

    solid->enable_facets();
    // The table counts each cell's facets but stores the two shared facets once. The quadrangle is
    // also found from its vertices in reverse order.
    EXPECT_EQ(solid->facets().nb_facets(), 6u + 5u + 4u - 2u);
    EXPECT_TRUE(solid->facets().facet_from_vertices({7, 6, 5, 4}));
}

TEST(SolidMeshTest, DeletingFromHybridSolidKeepsTypesAndOffsets) {
    auto solid = test::hexahedron_pyramid_tetrahedron();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    // Deleting the pyramid moves the tetrahedron to index 1, with its type and vertices intact,
    // and renumbers the link of vertex 8.
    builder->delete_polyhedra({false, true, false});
    ASSERT_EQ(solid->nb_polyhedra(), 2u);
    EXPECT_EQ(solid->polyhedron_type(1), CellType::tetrahedron);
    EXPECT_EQ(solid->polyhedron_vertices(1), (std::vector<index_t>{4, 5, 8, 9}));
    EXPECT_EQ(solid->polyhedra_around_vertex(8), (PolyhedraAroundVertex{{1, 2}}));
    // Adjacencies that pointed to the deleted pyramid are cleared. The top of the hexahedron
    // becomes border.
    for (local_index_t f = 0; f < 6; ++f)
        EXPECT_TRUE(solid->is_polyhedron_facet_on_border({0, f}));
    // The tetrahedron shared only edge 4-5 with the hexahedron, not a facet, so a recompute finds
    // nothing and it stays all border.
    EXPECT_EQ(builder->compute_polyhedron_adjacencies(), 0u);
    for (local_index_t f = 0; f < 4; ++f)
        EXPECT_TRUE(solid->is_polyhedron_facet_on_border({1, f}));
}

// A hybrid solid of tetrahedra only finds a slot's polyhedron by its size
// alone: a larger cell after them, and deleting the larger cells again, must
// each change how slots are read.
TEST(SolidMeshTest, HybridSolidReadsSlotsAsItsCellSizesMixAndUnmix) {
    auto solid = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*solid);
    for (const auto& p :
         {test::point(0, 0, 0), test::point(1, 0, 0), test::point(1, 1, 0),
          test::point(0, 1, 0), test::point(0, 0, 1), test::point(1, 0, 1),
          test::point(1, 1, 1), test::point(0, 1, 1), test::point(0.5, 0.5, -1)}) {
        builder->create_point(p);
    }
    builder->create_tetrahedron({0, 1, 3, 8});
    builder->create_tetrahedron({1, 2, 3, 8});
    // Vertex 2 is local vertex 1 of the second tetrahedron.
    EXPECT_EQ(solid->polyhedra_around_vertex(2), (PolyhedraAroundVertex{{1, 1}}));
    builder->create_hexahedron({0, 1, 2, 3, 4, 5, 6, 7});
    builder->create_tetrahedron({1, 3, 8, 4});
    // Vertex 6 is used only by the hexahedron, as its local vertex 6. Vertex 4 is local 4 there
    // and local 3 in the last tetrahedron.
    EXPECT_EQ(solid->polyhedra_around_vertex(6), (PolyhedraAroundVertex{{2, 6}}));
    EXPECT_EQ(solid->polyhedra_around_vertex(4), (PolyhedraAroundVertex{{2, 4}, {3, 3}}));
    // Removing the first tetrahedron and the hexahedron leaves old cells 1 and 3 as 0 and 1, both
    // tetrahedra again.
    builder->delete_polyhedra({true, false, true, false});
    ASSERT_EQ(solid->nb_polyhedra(), 2u);
    EXPECT_EQ(solid->polyhedra_around_vertex(2), (PolyhedraAroundVertex{{0, 1}}));
    EXPECT_EQ(solid->polyhedra_around_vertex(4), (PolyhedraAroundVertex{{1, 3}}));
}

TEST(SolidMeshTest, CreationChecksVertices) {
    auto solid = TetrahedralSolid<3>::create();
    auto builder = TetrahedralSolidBuilder<3>::create(*solid);
    // Only vertices 0 to 2 exist, so referring to vertex 3 throws both when creating a cell and
    // when setting a point. No polyhedron is left behind.
    builder->create_vertices(3);
    EXPECT_THROW(builder->create_tetrahedron({0, 1, 2, 3}), OpenOstraMeshException);
    EXPECT_THROW(builder->set_point(3, test::point(0, 0, 0)), OpenOstraMeshException);
    EXPECT_EQ(solid->nb_polyhedra(), 0u);
}

TEST(SolidMeshTest, ConcurrentReadersSeeTheSameAnswers) {
    const auto solid = test::cube_of_six_tetrahedra();
    std::vector<index_t> counts(4, 0);
    std::vector<std::thread> readers;
    for (index_t t = 0; t < counts.size(); ++t) {
        // Each thread writes only its own counts entry and reads the shared solid through a const
        // pointer.
        readers.emplace_back([&solid, &counts, t] {
            for (int repeat = 0; repeat < 200; ++repeat) {
                for (index_t v = 0; v < solid->nb_vertices(); ++v) {
                    counts[t] +=
                        static_cast<index_t>(solid->polyhedra_around_vertex(v).size());
                }
            }
        });
    }
    for (auto& reader : readers) reader.join();
    // Six tetrahedra with four corners each give 24 links in all, so 200 passes count 4800.
    for (const auto count : counts) EXPECT_EQ(count, 200u * 24u);
}

TEST(TetrahedralSolidTest, TetrahedronHoldsItsPointsInVertexOrder) {
    const auto solid = test::two_tetrahedra();
    // The points follow the cell's vertex order: local 0 is (1, 0, 0) and local 3 is (1, 1, 1).
    // The signed volume equals the mesh's own polyhedron volume.
    const auto tetrahedron = solid->tetrahedron(1);
    EXPECT_EQ(tetrahedron.vertex(0), test::point(1, 0, 0));
    EXPECT_EQ(tetrahedron.vertex(3), test::point(1, 1, 1));
    EXPECT_NEAR(tetrahedron.signed_volume(), solid->polyhedron_volume(1), 1e-12);
}

}  // namespace
}  // namespace ostra
