/*
 * Gives the exact sign of 2D and 3D orientation determinants. Each predicate first evaluates the
 * determinant in doubles and keeps that sign when its magnitude exceeds an error bound times the
 * permanent, the sum of the absolute values of its terms. Otherwise it recomputes the sign with
 * exact expansions, so a result of zero means the points are exactly degenerate. Collinearity
 * tests are built on these signs.
 */
#include "platform/core/geometry/orientation_predicates.h"

#include <cmath>
#include <limits>

#include "platform/core/geometry/exact_expansion.h"

#ifdef __FAST_MATH__
#error \
    "The orientation predicates need IEEE arithmetic: do not build them with fast-math."
#endif

namespace ostra {
namespace {

// Half the machine epsilon is the largest relative rounding error of a single double operation.
constexpr double EPSILON = std::numeric_limits<double>::epsilon() / 2;
// Bounds on the relative error of the floating-point determinants
// (Shewchuk, "Adaptive precision floating-point arithmetic", 1997).
constexpr double ORIENT2D_ERROR_BOUND = (3. + 16. * EPSILON) * EPSILON;
constexpr double ORIENT3D_ERROR_BOUND = (7. + 56. * EPSILON) * EPSILON;

Sign exact_orient2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
    // The differences are kept as exact expansions, so no rounding happens before the products and
    // the sign is exact.
    const auto acx = ExactExpansion::difference(a[0], c[0]);
    const auto acy = ExactExpansion::difference(a[1], c[1]);
    const auto bcx = ExactExpansion::difference(b[0], c[0]);
    const auto bcy = ExactExpansion::difference(b[1], c[1]);
    return (acx * bcy - acy * bcx).sign();
}

// Sign of det(a - d, b - d, c - d), the opposite of orient3d(a, b, c, d).
Sign exact_reverse_orient3d(const Point<3>& a, const Point<3>& b, const Point<3>& c,
                            const Point<3>& d) {
    const auto adx = ExactExpansion::difference(a[0], d[0]);
    const auto ady = ExactExpansion::difference(a[1], d[1]);
    const auto adz = ExactExpansion::difference(a[2], d[2]);
    const auto bdx = ExactExpansion::difference(b[0], d[0]);
    const auto bdy = ExactExpansion::difference(b[1], d[1]);
    const auto bdz = ExactExpansion::difference(b[2], d[2]);
    const auto cdx = ExactExpansion::difference(c[0], d[0]);
    const auto cdy = ExactExpansion::difference(c[1], d[1]);
    const auto cdz = ExactExpansion::difference(c[2], d[2]);
    return (adz * (bdx * cdy - cdx * bdy) + bdz * (cdx * ady - adx * cdy) +
            cdz * (adx * bdy - bdx * ady))
        .sign();
}

}  // namespace

Sign orient2d(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
    // Example: a = (0, 0), b = (1, 0), c = (0, 1) give left = 0 and right = -1, so the determinant
    // is 1 and the permanent is 1. Since 1 exceeds the bound, the result is positive without the
    // exact path.
    const double left = (a[0] - c[0]) * (b[1] - c[1]);
    const double right = (a[1] - c[1]) * (b[0] - c[0]);
    const double determinant = left - right;
    const double permanent = std::fabs(left) + std::fabs(right);
    if (std::fabs(determinant) > ORIENT2D_ERROR_BOUND * permanent || permanent == 0.) {
        return sign(determinant);
    }
    // This point is reached only when rounding could have flipped or zeroed the sign of the double
    // result.
    return exact_orient2d(a, b, c);
}

Sign orient3d(const Point<3>& a, const Point<3>& b, const Point<3>& c,
              const Point<3>& d) {
    const double adx = a[0] - d[0], ady = a[1] - d[1], adz = a[2] - d[2];
    const double bdx = b[0] - d[0], bdy = b[1] - d[1], bdz = b[2] - d[2];
    const double cdx = c[0] - d[0], cdy = c[1] - d[1], cdz = c[2] - d[2];
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    // The terms are grouped as in exact_reverse_orient3d, so the permanent bounds the same sum
    // that the exact path evaluates.
    const double determinant =
        adz * (bdxcdy - cdxbdy) + bdz * (cdxady - adxcdy) + cdz * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * std::fabs(adz) +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * std::fabs(bdz) +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * std::fabs(cdz);
    if (std::fabs(determinant) > ORIENT3D_ERROR_BOUND * permanent || permanent == 0.) {
        // The double determinant is det(a - d, b - d, c - d), whose sign is the opposite of
        // orient3d's.
        return opposite(sign(determinant));
    }
    return opposite(exact_reverse_orient3d(a, b, c, d));
}

bool are_collinear(const Point<2>& a, const Point<2>& b, const Point<2>& c) {
    // The sign is exact, so only exactly collinear points count.
    return orient2d(a, b, c) == Sign::zero;
}

// Three points in space are collinear exactly when their projections on the
// three coordinate planes are.
bool are_collinear(const Point<3>& a, const Point<3>& b, const Point<3>& c) {
    // Dropping axis 0, 1 and 2 in turn projects the points onto the (y, z), (z, x) and (x, y)
    // planes.
    for (local_index_t dropped = 0; dropped < 3; ++dropped) {
        const local_index_t u = (dropped + 1) % 3;
        const local_index_t v = (dropped + 2) % 3;
        if (!are_collinear(Point<2>{{a[u], a[v]}}, Point<2>{{b[u], b[v]}},
                           Point<2>{{c[u], c[v]}})) {
            return false;
        }
    }
    return true;
}

}  // namespace ostra
