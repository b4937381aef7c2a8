#include "brep/transitions/facet_orthogonality.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ostra {
namespace {

struct CentreCase {
    const CellDescriptor* descriptor;
    std::vector<Point<3>> corners;
    Point<3> centre;
};

// Volume centroids, not vertex means: a pyramid's lies a quarter of the way
// up from its base.
TEST(FacetOrthogonality, CellCentresAreVolumeCentroids) {
    const std::vector<CentreCase> cases{
        {&TETRAHEDRON_DESCRIPTOR,
         {Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{0, 1, 0}},
          Point<3>{{0, 0, 1}}},
         Point<3>{{0.25, 0.25, 0.25}}},
        {&PYRAMID_DESCRIPTOR,
         {Point<3>{{0, 0, 0}}, Point<3>{{2, 0, 0}}, Point<3>{{2, 2, 0}},
          Point<3>{{0, 2, 0}}, Point<3>{{1, 1, 2}}},
         Point<3>{{1, 1, 0.5}}},
        {&HEXAHEDRON_DESCRIPTOR,
         {Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}}, Point<3>{{1, 1, 0}},
          Point<3>{{0, 1, 0}}, Point<3>{{0, 0, 3}}, Point<3>{{1, 0, 3}},
          Point<3>{{1, 1, 3}}, Point<3>{{0, 1, 3}}},
         Point<3>{{0.5, 0.5, 1.5}}},
    };
    for (const auto& [descriptor, corners, expected] : cases) {
        const auto centre = internal::cell_centre(*descriptor, corners);
        for (local_index_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(centre.value(axis), expected.value(axis), 1e-12);
    }
}

TEST(FacetOrthogonality, MeasuresTheLeanOfTheCentreLine) {
    const std::array<Point<3>, 4> square{Point<3>{{0, 0, 0}}, Point<3>{{1, 0, 0}},
                                         Point<3>{{1, 1, 0}}, Point<3>{{0, 1, 0}}};
    const Point<3> below{{0.5, 0.5, -1}};
    EXPECT_NEAR(internal::non_orthogonality(square, below, Point<3>{{0.5, 0.5, 1}}), 0,
                1e-9);
    EXPECT_NEAR(internal::non_orthogonality(square, below, Point<3>{{2.5, 0.5, 1}}), 45,
                1e-9);
    EXPECT_NEAR(internal::non_orthogonality(square, below, Point<3>{{3, 0.5, -1}}), 90,
                1e-9);
}

}  // namespace
}  // namespace ostra
