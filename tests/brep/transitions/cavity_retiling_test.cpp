#include "brep/transitions/cavity_retiling.h"

#include <gtest/gtest.h>

#include <vector>

#include "brep/transitions/pyramid_corner_jacobian.h"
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

// The unit cube as a hexahedron, a pyramid on its bottom facet whose apex
// (8) has sunk almost onto a vertex (9) below, and the four needles joining
// the pyramid's sides to that vertex: no ball of tetrahedra alone frees the
// apex, which only the pyramid and the needles together hold.
class SunkenApexTest : public test::HybridBlockTest {
protected:
    SunkenApexTest() {
        build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
               {0, 1, 1}, {0.5, 0.5, -1.15}, {0.5, 0.5, -1.2}},
              {{0, 1, 8, 9}, {1, 2, 8, 9}, {2, 3, 8, 9}, {3, 0, 8, 9}}, {{0, 3, 2, 1, 8}},
              {{0, 1, 2, 3, 4, 5, 6, 7}});
        hold({0, 1, 2, 3, 4, 5, 6, 7, 9});
    }
};

TEST_F(SunkenApexTest, TakesInThePyramidAndRaisesItsApex) {
    ASSERT_LT(worst_tetrahedron_quality(), 0.1);
    const auto volume_before = volume();

    internal::retile_poor_cavities(model_, builder_, {});

    EXPECT_EQ(mesh().nb_polyhedra(), 6u);
    EXPECT_EQ(mesh().nb_vertices(), 10u);
    index_t nb_pyramids = 0;
    for (index_t cell = 0; cell < mesh().nb_polyhedra(); ++cell) {
        const auto type = mesh().polyhedron_type(cell);
        if (type == CellType::hexahedron) {
            const auto v = mesh().polyhedron_vertices(cell);
            EXPECT_EQ(std::vector<index_t>(v.begin(), v.end()),
                      (std::vector<index_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        } else if (type == CellType::pyramid) {
            ++nb_pyramids;
            std::vector<Point<3>> points;
            for (const auto vertex : mesh().polyhedron_vertices(cell))
                points.push_back(mesh().point(vertex));
            EXPECT_GE(internal::pyramid_rating(points).value_or(0), 0.3);
        }
    }
    EXPECT_EQ(nb_pyramids, 1u);
    EXPECT_GT(mesh().point(8).value(2), -1);
    EXPECT_GT(worst_tetrahedron_quality(), 0.1);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

}  // namespace
}  // namespace ostra
