/*
 * Tests insert_block_points and insert_surface_points on the fixture's box. One point is snapped,
 * inserted or dropped depending on whether it hits a vertex, an edge, a facet or the interior of
 * tetrahedron 0, or lies outside. A batch of points in one triangle must follow the triangles that
 * replace their split host.
 */
#include "platform/remeshing/point_insertion.h"

#include <gtest/gtest.h>

#include "tests/platform/remeshing/box_sampling_fixture.h"

namespace ostra {
namespace {

// The expected outcome of inserting one point: new unique vertices, new tetrahedra, and the
// insertion statistics.
struct InsertionCase {
    const char* name;
    Point<3> point;
    index_t nb_new_unique_vertices;
    index_t nb_new_tetrahedra;
    PointInsertionStatistics statistics;
};

// Tetrahedron 0 of the box [0, 2]^3 in 2 x 2 x 2 cells lies in the cell
// [0, 1]^3, around its diagonal from (0, 0, 0) to (1, 1, 1).
TEST(PointInsertion, BlockPointsSnapOrSplitTheSmallestElementHoldingThem) {
    // A separate probe box measures tetrahedron 0, because every case needs an unmodified box of
    // its own.
    BoxSampling probe{1.};
    const auto& probe_mesh = probe.model.blocks().begin()->mesh();
    const auto v = probe_mesh.polyhedron_vertices(0);
    const auto corner = probe_mesh.point(v[0]);
    const auto edge_middle = (probe_mesh.point(v[0]) + probe_mesh.point(v[1])) * 0.5;
    const auto facet_centre =
        (probe_mesh.point(v[0]) + probe_mesh.point(v[1]) + probe_mesh.point(v[2])) / 3.;
    const auto centre = probe_mesh.polyhedron_barycenter(0);
    // The expected counts keep each split tetrahedron counted beside its pieces. An edge split
    // adds two per tetrahedron around the edge. A facet split adds three per tetrahedron on each
    // side, and an interior split adds four.
    const index_t nb_around_edge =
        static_cast<index_t>(probe_mesh.polyhedra_around_edge({v[0], v[1]}).size());
    // A border facet has one tetrahedron on it, an inner facet two.
    const index_t nb_facet_sides =
        probe_mesh.is_polyhedron_facet_on_border(
            *probe_mesh.polyhedron_facet_from_vertices({v[0], v[1], v[2]}))
            ? 1
            : 2;
    for (const auto& [name, point, nb_new_unique, nb_new_tetrahedra, expected] :
         {InsertionCase{"vertex", corner, 0, 0, {0, 1, 0}},
          InsertionCase{"edge", edge_middle, 1, 2 * nb_around_edge, {1, 0, 0}},
          InsertionCase{"facet", facet_centre, 1, 3 * nb_facet_sides, {1, 0, 0}},
          InsertionCase{"inside", centre, 1, 4, {1, 0, 0}},
          InsertionCase{"outside", Point<3>{{5., 5., 5.}}, 0, 0, {0, 0, 1}}}) {
        // A fresh box per case, so that earlier insertions cannot affect later ones.
        BoxSampling box{1.};
        const auto& block = *box.model.blocks().begin();
        const auto nb_unique = box.model.nb_unique_vertices();
        const auto nb_tetrahedra = block.mesh().nb_polyhedra();
        // The point is filed under element 0, tetrahedron 0, as its host.
        Sampler<Triangle>::Result points;
        points[0].push_back(point);
        const auto statistics = insert_block_points(box.data, block, points);
        EXPECT_EQ(statistics.nb_inserted, expected.nb_inserted) << name;
        EXPECT_EQ(statistics.nb_snapped, expected.nb_snapped) << name;
        EXPECT_EQ(statistics.nb_dropped, expected.nb_dropped) << name;
        EXPECT_EQ(box.model.nb_unique_vertices(), nb_unique + nb_new_unique) << name;
        EXPECT_EQ(block.mesh().nb_polyhedra(), nb_tetrahedra + nb_new_tetrahedra) << name;
        // The vertex created or snapped to is tagged.
        if (expected.nb_dropped == 0) {
            index_t tagged = 0;
            for (index_t u = 0; u < box.model.nb_unique_vertices(); ++u) {
                tagged += box.data.is_vertex_tagged(u) ? 1 : 0;
            }
            EXPECT_EQ(tagged, 1u) << name;
        }
    }
}

TEST(PointInsertion, LaterPointsFindTheElementsThatReplacedTheirHost) {
    BoxSampling box{1.};
    const auto& surface = *box.model.surfaces().begin();
    const auto& mesh = surface.mesh();
    const auto v = mesh.polygon_vertices(0);
    const auto a = mesh.point(v[0]);
    const auto b = mesh.point(v[1]);
    const auto c = mesh.point(v[2]);
    Sampler<Edge>::Result points;
    // Three points of triangle 0: after the first split the others lie in
    // the triangles that replaced it.
    points[0] = {(a + b + c) / 3., (a * 4. + b + c) / 6., (a + b * 4. + c) / 6.};
    // The points are the centroid, then points weighted towards a and towards b.
    const auto statistics = insert_surface_points(box.data, surface, points);
    EXPECT_EQ(statistics.nb_inserted, 3u);
    EXPECT_EQ(statistics.nb_dropped, 0u);
    // The first split turns triangle 0 into 3 triangles, and each later split turns one of those
    // into 3 more: 3 + 2 + 2 = 7.
    EXPECT_EQ(box.data.updated_triangles(surface, 0).size(), 7u);
}

}  // namespace
}  // namespace ostra
