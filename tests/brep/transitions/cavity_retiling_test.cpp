#include "brep/transitions/cavity_retiling.h"

#include <gtest/gtest.h>

#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

// A sliver a, b, c, d (its edges a-b, low, and c-d, high, cross seen from
// above) with a tetrahedron on each facet, to top over the two facets on
// c-d and to bottom under the two on a-b: every vertex held on a corner, so
// no flip of the sliver's edges and no move clears it.
class CavityRetilingTest : public test::HybridBlockTest {
protected:
    enum Vertex : index_t { a, b, c, d, top, bottom };

    CavityRetilingTest() {
        build({{0, 0, 0}, {1, 1, 0}, {1, 0, 0.02}, {0, 1, 0.02}, {0.5, 0.5, 0.8},
               {0.5, 0.5, -0.8}},
              {{a, b, c, d}, {c, d, a, top}, {c, d, b, top}, {a, b, c, bottom},
               {a, b, d, bottom}});
        hold({a, b, c, d, top, bottom});
    }

    index_t nb_border_facets() const {
        index_t count = 0;
        for (index_t cell = 0; cell < mesh().nb_polyhedra(); ++cell) {
            for (local_index_t f = 0; f < mesh().nb_polyhedron_facets(cell); ++f) {
                if (!mesh().polyhedron_adjacent({cell, f})) ++count;
            }
        }
        return count;
    }
};

TEST_F(CavityRetilingTest, RetilesAPinnedSliverAroundANewVertex) {
    ASSERT_LT(worst_tetrahedron_quality(), 0.1);
    const auto volume_before = volume();
    const auto nb_unique_before = model_.nb_unique_vertices();

    internal::retile_poor_cavities(model_, builder_, {});

    // The ball of five tetrahedra is now eight around one new vertex of its
    // own, every outer triangle kept.
    EXPECT_EQ(mesh().nb_polyhedra(), 8u);
    EXPECT_EQ(mesh().nb_vertices(), 7u);
    EXPECT_EQ(model_.nb_unique_vertices(), nb_unique_before + 1);
    EXPECT_EQ(nb_border_facets(), 8u);
    EXPECT_GT(worst_tetrahedron_quality(), 0.1);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

TEST_F(CavityRetilingTest, KeepsAnEdgeOnALine) {
    add_line({a, b});
    const auto volume_before = volume();

    internal::retile_poor_cavities(model_, builder_, {});

    // The ball of all five runs through a-b: only a smaller one that keeps
    // it on its border may be retiled.
    EXPECT_TRUE(mesh().polyhedron_facet_edge_from_vertices({a, b}).has_value());
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

}  // namespace
}  // namespace ostra
