#include "platform/core/geometry/orientation_predicates.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/core/geometry/vector.h"

namespace ostra {
namespace {

// Wide enough for the exact 2D determinant of coordinates scaled by 2^53.
__extension__ using Int128 = __int128;

// Exact value of x * 2^53 for doubles that are multiples of 2^-53 below 2^10.
Int128 scaled(double x) {
    const double shifted = std::ldexp(x, 53);
    EXPECT_EQ(shifted, std::trunc(shifted));
    return static_cast<Int128>(static_cast<std::int64_t>(shifted));
}

Sign exact_orient2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
    const Int128 determinant =
        (scaled(b[0]) - scaled(a[0])) * (scaled(c[1]) - scaled(a[1])) -
        (scaled(b[1]) - scaled(a[1])) * (scaled(c[0]) - scaled(a[0]));
    return determinant > 0 ? Sign::positive
                           : (determinant < 0 ? Sign::negative : Sign::zero);
}

Sign naive_orient2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
    return sign((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
}

Sign naive_orient3d(const Point<3>& a, const Point<3>& b, const Point<3>& c,
                    const Point<3>& d) {
    const Vector<3> ab{a, b}, ac{a, c}, ad{a, d};
    return sign(ab.cross(ac).dot(ad));
}

TEST(OrientationPredicates, SimpleConfigurations) {
    const Point<2> o{{0., 0.}}, x{{1., 0.}}, y{{0., 1.}};
    EXPECT_EQ(orient2d(o, x, y), Sign::positive);
    EXPECT_EQ(orient2d(o, y, x), Sign::negative);
    EXPECT_EQ(orient2d(o, x, Point<2>{{3., 0.}}), Sign::zero);
    EXPECT_EQ(orient2d(o, o, y), Sign::zero);
    const Point<3> origin{}, ex{{1., 0., 0.}}, ey{{0., 1., 0.}}, ez{{0., 0., 1.}};
    EXPECT_EQ(orient3d(origin, ex, ey, ez), Sign::positive);
    EXPECT_EQ(orient3d(origin, ey, ex, ez), Sign::negative);
    EXPECT_EQ(orient3d(origin, ex, ey, Point<3>{{5., -2., 0.}}), Sign::zero);
}

// Ill-conditioned grids in the manner of Kettner et al. ("Classroom examples of
// robustness problems in geometric computations"): 256 x 256 points one ulp
// apart near (0.5, 0.5) against two far points on or near the diagonal.
TEST(OrientationPredicates, Orient2dIllConditionedGridMatchesExactIntegers) {
    const double ulp = std::ldexp(1., -53);
    // Base of the grid, then the two far points.
    const std::array<std::array<Point<2>, 3>, 2> cases{
        {{Point<2>{{0.5, 0.5}}, Point<2>{{12., 12.}}, Point<2>{{24., 24.}}},
         {Point<2>{{0.5, 0.5}}, Point<2>{{8.800000000000001, 8.8000000000000007}},
          Point<2>{{12.1, 12.1}}}}};
    for (const auto& [base, b, c] : cases) {
        int naive_errors = 0;
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                const Point<2> a{{base[0] + i * ulp, base[1] + j * ulp}};
                const auto expected = exact_orient2d(a, b, c);
                ASSERT_EQ(orient2d(a, b, c), expected) << i << ' ' << j;
                ASSERT_EQ(orient2d(b, c, a), expected) << i << ' ' << j;
                ASSERT_EQ(orient2d(c, b, a), opposite(expected)) << i << ' ' << j;
                // Plain floating point fails somewhere with one pivot or the other.
                naive_errors += naive_orient2d(a, b, c) != expected ||
                                naive_orient2d(c, a, b) != expected;
            }
        }
        EXPECT_GT(naive_errors, 0) << "the grid no longer exercises the exact path";
    }
}

// Points on the plane z = x stay exactly on it, and moving one by k ulps along
// z puts it on a side known from the plane's normal, whatever rounding the
// differences to far-away points suffer.
TEST(OrientationPredicates, Orient3dPointsOneUlpOffAPlane) {
    const Point<3> b{{12., -3., 12.}}, c{{-7., 25., -7.}}, d{{30., 11., 30.}};
    // ((c - b) x (d - b)).z = -770: a point above the plane gives a negative sign.
    const Sign above = Sign::negative;
    for (const double scale : {1., std::ldexp(1., 200), std::ldexp(1., -200)}) {
        const Point<3> sb = b * scale, sc = c * scale, sd = d * scale;
        int naive_errors = 0;
        for (int i = 0; i < 40; ++i) {
            const double x = (0.1 + 0.37 * i) * scale;
            const double y = (0.3 - 0.11 * i) * scale;
            Point<3> a{{x, y, x}};
            ASSERT_EQ(orient3d(sb, sc, sd, a), Sign::zero) << i;
            naive_errors += naive_orient3d(sb, sc, sd, a) != Sign::zero;
            Point<3> up{a}, down{a};
            for (int step = 1; step <= 3; ++step) {
                up[2] = std::nextafter(up[2], HUGE_VAL);
                down[2] = std::nextafter(down[2], -HUGE_VAL);
                ASSERT_EQ(orient3d(sb, sc, sd, up), above) << i << ' ' << step;
                ASSERT_EQ(orient3d(sb, sc, sd, down), opposite(above))
                    << i << ' ' << step;
                // An odd permutation of the arguments flips the sign.
                ASSERT_EQ(orient3d(up, sb, sc, sd), opposite(above)) << i << ' ' << step;
                naive_errors += naive_orient3d(sb, sc, sd, up) != above;
            }
        }
        EXPECT_GT(naive_errors, 0) << "scale " << scale;
    }
}

TEST(OrientationPredicates, CollinearityIsExactInSpace) {
    const Point<3> a{{0.1, 0.2, 0.3}}, b{{1.1, 0.2, 0.3}};
    const Point<3> on_line{{7.25, 0.2, 0.3}};
    EXPECT_TRUE(are_collinear(a, b, on_line));
    EXPECT_TRUE(are_collinear(a, a, b));
    Point<3> off{on_line};
    off[2] = std::nextafter(off[2], 1.);
    EXPECT_FALSE(are_collinear(a, b, off));
}

}  // namespace
}  // namespace ostra
