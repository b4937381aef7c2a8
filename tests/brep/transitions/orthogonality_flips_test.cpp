#include "brep/transitions/orthogonality_flips.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "brep/transitions/facet_orthogonality.h"
#include "tests/brep/hybrid_block_fixture.h"

namespace ostra {
namespace {

// Three tetrahedra around an upright edge top-bottom through a flat
// triangle a, b, c: the facets from the edge to a and to b lean 68 degrees
// from the lines joining the centres of the tetrahedra on their sides; the
// two tetrahedra on the triangle (a 3-2 flip) meet square on it.
class OrthogonalityFlipsTest : public test::HybridBlockTest {
protected:
    enum Vertex : index_t { a, b, c, top, bottom };

    OrthogonalityFlipsTest() {
        build({{0, 0, 0}, {1, 0, 0}, {0.5, 0.15, 0}, {0.5, 0.05, 1}, {0.5, 0.05, -1}},
              {{a, b, top, bottom}, {b, c, top, bottom}, {c, a, top, bottom}});
    }

    // The largest lean over the facets between two tetrahedra.
    double most_leaning_facet() const {
        double most = 0;
        for (index_t cell = 0; cell < mesh().nb_polyhedra(); ++cell) {
            for (local_index_t f = 0; f < mesh().nb_polyhedron_facets(cell); ++f) {
                const auto other = mesh().polyhedron_adjacent({cell, f});
                if (!other) continue;
                std::vector<Point<3>> facet;
                for (const auto vertex : mesh().polyhedron_facet_vertices({cell, f}))
                    facet.push_back(mesh().point(vertex));
                most = std::max(most, internal::non_orthogonality(
                                          facet, internal::cell_centre(mesh(), cell),
                                          internal::cell_centre(mesh(), *other)));
            }
        }
        return most;
    }
};

TEST_F(OrthogonalityFlipsTest, FlipsTheLeaningFacetsAway) {
    ASSERT_GT(most_leaning_facet(), 65);
    const auto volume_before = volume();

    internal::flip_non_orthogonal_facets(model_, builder_, {});

    EXPECT_EQ(mesh().nb_polyhedra(), 2u);
    EXPECT_LT(most_leaning_facet(), 1);
    EXPECT_GT(worst_tetrahedron_quality(), 0.2);
    EXPECT_NEAR(volume(), volume_before, 1e-12);
}

TEST_F(OrthogonalityFlipsTest, KeepsAnEdgeOnALine) {
    add_line({top, bottom});

    internal::flip_non_orthogonal_facets(model_, builder_, {});

    EXPECT_EQ(mesh().nb_polyhedra(), 3u);
    EXPECT_TRUE(mesh().polyhedron_facet_edge_from_vertices({top, bottom}).has_value());
}

}  // namespace
}  // namespace ostra
