#include "brep/transitions/cap_removal.h"

#include <gtest/gtest.h>

#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

// A ridge p-q raised a thousandth above the diagonal r-s of a unit square:
// the surface's two triangles (p, q, r) and (q, p, s) cover the cap
// (p, q, r, s), which sits on the block's two tetrahedra below the square's
// other diagonal.
class CapRemovalTest : public test::HybridBlockTest {
protected:
    enum Vertex : index_t { p, q, r, s, below };

    CapRemovalTest() {
        build({{0, 0, 1e-3}, {1, 1, 1e-3}, {0, 1, 0}, {1, 0, 0}, {0.5, 0.5, -1}},
              {{p, q, r, s}, {p, s, r, below}, {s, q, r, below}});
        add_surface({{p, q, r}, {q, p, s}});
    }

    const SurfaceMesh<3>& surface() const { return model_.surfaces().begin()->mesh(); }

    double block_volume(const uuid& block) const {
        const auto& solid = model_.block(block).mesh();
        double total = 0;
        for (index_t cell = 0; cell < solid.nb_polyhedra(); ++cell)
            total += solid.polyhedron_volume(cell);
        return total;
    }
};

TEST_F(CapRemovalTest, TheSurfaceTakesTheFacetsBehindTheCap) {
    internal::remove_boundary_caps(model_, builder_, 0.1);

    ASSERT_EQ(mesh().nb_polyhedra(), 2u);
    ASSERT_EQ(surface().nb_polygons(), 2u);
    // The surface's vertices are numbered p, q, r, s.
    EXPECT_TRUE(surface().polygon_edge_from_vertices({2, 3}) ||
                surface().polygon_edge_from_vertices({3, 2}));
    for (index_t polygon = 0; polygon < 2; ++polygon) {
        EXPECT_GT(surface().polygon_normal(polygon).value().value(2), 0.99);
        PolyhedronFacetVertices vertices;
        for (local_index_t v = 0; v < 3; ++v) {
            vertices.push_back(
                model_.unique_vertex({model_.surfaces().begin()->component_id(),
                                      surface().polygon_vertex({polygon, v})}));
        }
        EXPECT_TRUE(mesh().polyhedron_facet_from_vertices(vertices));
    }
    // The two left share one facet; the others are the border.
    for (index_t tetrahedron = 0; tetrahedron < 2; ++tetrahedron) {
        index_t nb_adjacent = 0;
        for (local_index_t f = 0; f < 4; ++f)
            nb_adjacent += mesh().polyhedron_adjacent({tetrahedron, f}).has_value();
        EXPECT_EQ(nb_adjacent, 1u);
    }
}

TEST_F(CapRemovalTest, KeepsACapUnderALine) {
    add_line({p, q});

    internal::remove_boundary_caps(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 3u);
    EXPECT_TRUE(surface().polygon_edge_from_vertices({0, 1}));
}

// The same cap on a surface between two blocks: the block above takes it,
// its two tetrahedra over the ridge retiled around the square's other
// diagonal, and the volume of the model stays.
TEST_F(CapRemovalTest, ABlockBeyondTakesTheCapAndRetilesItsSide) {
    const auto above = add_block({{0.5, 0.5, 1}}, {{p, q, r, 5}, {q, p, s, 5}});
    builder_.remove_surface(*model_.surfaces().begin());
    add_surface({{p, q, r}, {q, p, s}}, {above});
    const auto volume_before = volume() + block_volume(above);

    internal::remove_boundary_caps(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 2u);
    EXPECT_EQ(model_.block(above).mesh().nb_polyhedra(), 2u);
    EXPECT_TRUE(surface().polygon_edge_from_vertices({2, 3}) ||
                surface().polygon_edge_from_vertices({3, 2}));
    EXPECT_NEAR(volume() + block_volume(above), volume_before, 1e-12);
}

}  // namespace
}  // namespace ostra
