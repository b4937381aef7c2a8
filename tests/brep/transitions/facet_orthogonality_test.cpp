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

// A quadrangle folded along its diagonal 1-3 between two flat pyramids (as
// a remesh made it): the pyramid below wants it cut by the diagonal 0-2,
// the one above by 1-3, so solvers find no vertex to fan it from; flat, it
// fans from any vertex, and alone against either centre it fans too.
TEST(FacetOrthogonality, AFoldedQuadrangleDoesNotFanBetweenFlatCells) {
    const std::array<Point<3>, 4> folded{
        Point<3>{{0.2187, 0.6372, 0.4021}}, Point<3>{{0.1399, 0.7143, 0.3881}},
        Point<3>{{0.0876, 0.6952, 0.4185}}, Point<3>{{0.0934, 0.5954, 0.4103}}};
    const std::array<Point<3>, 5> below{folded[0], folded[1], folded[2], folded[3],
                                        Point<3>{{0.1252, 0.6442, 0.3621}}};
    const std::array<Point<3>, 5> above{folded[0], folded[1], folded[2], folded[3],
                                        Point<3>{{0.1441, 0.6609, 0.4565}}};
    const auto below_centre = internal::cell_centre(PYRAMID_DESCRIPTOR, below);
    const auto above_centre = internal::cell_centre(PYRAMID_DESCRIPTOR, above);
    EXPECT_FALSE(internal::fans_between_centres(folded, below_centre, &above_centre));
    EXPECT_TRUE(internal::fans_between_centres(folded, below_centre, nullptr));
    EXPECT_TRUE(internal::fans_between_centres(folded, above_centre, nullptr));

    auto flat = folded;
    for (auto& point : flat) point.set_value(2, 0.4);
    EXPECT_TRUE(internal::fans_between_centres(flat, below_centre, &above_centre));
    // Both centres on one side: no cut separates them.
    EXPECT_FALSE(internal::fans_between_centres(flat, below_centre, &below_centre));
}

}  // namespace
}  // namespace ostra
