/*
 * Tests removing tetrahedra that cap a boundary surface. A fixture builds a block of three
 * tetrahedra and a two-triangle surface lying on the top one, and links vertex v of each mesh to
 * unique vertex v. Running the removal must delete the cap and leave the surface triangulated
 * along the facets beneath it. When a line runs along the cap's ridge, the cap must stay.
 */
#include "brep/cap_removal.h"

#include <gtest/gtest.h>

#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/mesh/edged_curve_builder.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/polygonal_surface_builder.h"

namespace ostra {
namespace {

// A ridge p-q raised a thousandth above the diagonal r-s of a unit square:
// the surface's two triangles (p, q, r) and (q, p, s) cover the cap
// (p, q, r, s), which sits on the block's two tetrahedra below the square's
// other diagonal.
class CapRemovalTest : public testing::Test {
protected:
    // Vertex indices shared by both meshes; the surface uses only the first four, so its indices
    // match the solid's.
    enum Vertex : index_t { p, q, r, s, below };

    CapRemovalTest() {
        const std::array<Point<3>, 5> points{
            Point<3>{{0, 0, 1e-3}}, Point<3>{{1, 1, 1e-3}}, Point<3>{{0, 1, 0}},
            Point<3>{{1, 0, 0}}, Point<3>{{0.5, 0.5, -1}}};
        auto solid = HybridSolid<3>::create();
        {
            auto mesh_builder = HybridSolidBuilder<3>::create(*solid);
            for (const auto& point : points) mesh_builder->create_point(point);
            // The first tetrahedron is the cap over the square; the other two share the apex below
            // and the edge r-s, and each has one of the square's halves as its upper facet.
            for (auto tetrahedron : std::array<std::array<index_t, 4>, 3>{
                     {{p, q, r, s}, {p, s, r, below}, {s, q, r, below}}}) {
                // Swapping two vertices reverses the orientation, so each tetrahedron is created
                // with a positive orient3d.
                if (orient3d(points[tetrahedron[0]], points[tetrahedron[1]],
                             points[tetrahedron[2]],
                             points[tetrahedron[3]]) != Sign::positive) {
                    std::swap(tetrahedron[0], tetrahedron[1]);
                }
                mesh_builder->create_tetrahedron(tetrahedron);
            }
            // Adjacencies let the removal and the later checks find border facets and neighbours.
            mesh_builder->compute_polyhedron_adjacencies();
        }
        auto triangles = PolygonalSurface<3>::create();
        {
            auto mesh_builder = PolygonalSurfaceBuilder<3>::create(*triangles);
            for (index_t v = 0; v < 4; ++v) mesh_builder->create_point(points[v]);
            mesh_builder->create_polygon(std::array<index_t, 3>{p, q, r});
            mesh_builder->create_polygon(std::array<index_t, 3>{q, p, s});
            mesh_builder->compute_polygon_adjacencies();
        }
        block_ = builder_.add_block(HybridSolid<3>::type_name_static());
        builder_.update_block_mesh(model_.block(block_), std::move(solid));
        surface_ = builder_.add_surface(PolygonalSurface<3>::type_name_static());
        builder_.update_surface_mesh(model_.surface(surface_), std::move(triangles));
        builder_.add_boundary_relation(model_.surface(surface_).component_id(),
                                       model_.block(block_).component_id());
        // One unique vertex per solid vertex; the surface shares the first four of them, and the
        // apex stays inside the block only.
        builder_.create_unique_vertices(5);
        for (index_t v = 0; v < 5; ++v) {
            builder_.set_unique_vertex({model_.block(block_).component_id(), v}, v);
            if (v < 4)
                builder_.set_unique_vertex({model_.surface(surface_).component_id(), v},
                                           v);
        }
    }

    const SolidMesh<3>& solid() const { return model_.block(block_).mesh(); }
    const SurfaceMesh<3>& surface() const { return model_.surface(surface_).mesh(); }

    BRep model_;
    BRepBuilder builder_{model_};
    uuid block_;
    uuid surface_;
};

TEST_F(CapRemovalTest, TheSurfaceTakesTheFacetsBehindTheCap) {
    // Removes the cap with a threshold of 0.1.
    internal::remove_boundary_caps(model_, builder_, 0.1);

    ASSERT_EQ(solid().nb_polyhedra(), 2u);
    ASSERT_EQ(surface().nb_polygons(), 2u);
    // Either direction of r-s is accepted, since the winding of the new triangles is checked
    // through their normals.
    EXPECT_TRUE(surface().polygon_edge_from_vertices({r, s}) ||
                surface().polygon_edge_from_vertices({s, r}));
    for (index_t polygon = 0; polygon < 2; ++polygon) {
        // A z component above 0.99 means each new triangle lies almost flat and faces upwards like
        // the old ones; each one must also be a facet of a remaining tetrahedron.
        EXPECT_GT(surface().polygon_normal(polygon).value().value(2), 0.99);
        const auto vertices = surface().polygon_vertices(polygon);
        EXPECT_TRUE(solid().polyhedron_facet_from_vertices(
            {vertices[0], vertices[1], vertices[2]}));
    }
    // The two left share one facet; the others are the border.
    for (index_t tetrahedron = 0; tetrahedron < 2; ++tetrahedron) {
        // Counts the facets of this tetrahedron that have a neighbour; the only such facet is the
        // shared (r, s, below).
        index_t nb_adjacent = 0;
        for (local_index_t f = 0; f < 4; ++f)
            nb_adjacent += solid().polyhedron_adjacent({tetrahedron, f}).has_value();
        EXPECT_EQ(nb_adjacent, 1u);
    }
}

TEST_F(CapRemovalTest, KeepsACapUnderALine) {
    auto curve = EdgedCurve<3>::create();
    {
        auto curve_builder = EdgedCurveBuilder<3>::create(*curve);
        curve_builder->create_point(solid().point(p));
        curve_builder->create_point(solid().point(q));
        curve_builder->create_edge(0, 1);
    }
    const auto line = builder_.add_line();
    builder_.update_line_mesh(model_.line(line), std::move(curve));
    // Linking the line's ends to unique vertices p and q puts a model line along the cap's ridge.
    builder_.set_unique_vertex({model_.line(line).component_id(), 0}, p);
    builder_.set_unique_vertex({model_.line(line).component_id(), 1}, q);

    internal::remove_boundary_caps(model_, builder_, 0.1);

    // With the line present, all three tetrahedra remain and the surface keeps its edge p-q.
    EXPECT_EQ(solid().nb_polyhedra(), 3u);
    EXPECT_TRUE(surface().polygon_edge_from_vertices({p, q}));
}

}  // namespace
}  // namespace ostra
