#include "brep/transitions/sliver_removal.h"

#include <gtest/gtest.h>

#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

// A unit square p, q, s, t (t raised by a thousandth) made a flat
// tetrahedron, two tetrahedra above it on its diagonal q-t, two below on its
// diagonal p-s: removing either diagonal leaves four good tetrahedra.
class SliverRemovalTest : public test::HybridBlockTest {
protected:
    enum Vertex : index_t { p, q, s, t, above, below };

    SliverRemovalTest() {
        build({{0, 0, 0},
               {1, 0, 0},
               {1, 1, 0},
               {0, 1, 1e-3},
               {0.5, 0.5, 1},
               {0.5, 0.5, -1}},
              {{p, q, s, t},
               {p, q, t, above},
               {q, s, t, above},
               {p, q, s, below},
               {p, s, t, below}});
    }
};

TEST_F(SliverRemovalTest, RemovesTheEdgeUnderAFlatTetrahedron) {
    ASSERT_LT(worst_tetrahedron_quality(), 0.01);
    const auto volume_before = volume();

    internal::remove_slivers(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 4u);
    EXPECT_GT(worst_tetrahedron_quality(), 0.3);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

TEST_F(SliverRemovalTest, KeepsAnEdgeOnALine) {
    add_line({p, s});

    internal::remove_slivers(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 4u);
    EXPECT_TRUE(mesh().polyhedron_facet_edge_from_vertices({p, s}).has_value());
    EXPECT_FALSE(mesh().polyhedron_facet_edge_from_vertices({q, t}).has_value());
}

// A cap a thousandth above the middle of triangle (a, b, c) on a
// tetrahedron below it: no edge has a closed ring, but flipping the facet
// between them leaves three good tetrahedra around the edge top-bottom.
using SliverFlipTest = test::HybridBlockTest;

TEST_F(SliverFlipTest, FlipsTheFacetUnderACap) {
    enum Vertex : index_t { a, b, c, top, bottom };
    build({{0, 0, 0}, {1, 0, 0}, {0.5, 0.9, 0}, {0.5, 0.3, 1e-3}, {0.5, 0.3, -1}},
          {{a, b, c, top}, {a, b, c, bottom}});
    ASSERT_LT(worst_tetrahedron_quality(), 0.01);
    const auto volume_before = volume();

    internal::remove_slivers(model_, builder_, 0.1);

    EXPECT_EQ(mesh().nb_polyhedra(), 3u);
    EXPECT_GT(worst_tetrahedron_quality(), 0.1);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

}  // namespace
}  // namespace ostra
