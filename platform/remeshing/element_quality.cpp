#include "platform/remeshing/element_quality.h"

#include <algorithm>
#include <cmath>

namespace ostra {

namespace {

// The area of a triangle of two edges given by their squared lengths and
// their dot product (Gram determinant, as OwnerTriangle::area).
double area(double length2_a, double length2_b, double dot) {
    return 0.5 * std::sqrt(std::max(length2_a * length2_b - dot * dot, 0.));
}

}  // namespace

double tetrahedron_quality(const OwnerTetrahedron& tetrahedron) {
    // Every measure below is built from the six edge vectors, each computed
    // once (a facet edge taken the other way round only flips signs, which
    // the squares and products below cancel exactly).
    const auto& p = tetrahedron.vertices();
    const Vector<3> d01{p[0], p[1]};
    const Vector<3> d02{p[0], p[2]};
    const Vector<3> d03{p[0], p[3]};
    const Vector<3> d12{p[1], p[2]};
    const Vector<3> d13{p[1], p[3]};
    const Vector<3> d23{p[2], p[3]};
    const double volume = d01.cross(d02).dot(d03) / 6.;
    if (volume == 0.) return 0.;
    const double l01 = d01.length2();
    const double l02 = d02.length2();
    const double l03 = d03.length2();
    const double l12 = d12.length2();
    const double l13 = d13.length2();
    const double l23 = d23.length2();
    double facets_area = 0;
    facets_area += area(l12, l13, d12.dot(d13));
    facets_area += area(l23, l02, d23.dot(d02));
    facets_area += area(l03, l13, d03.dot(d13));
    facets_area += area(l01, l02, d01.dot(d02));
    const double inradius = 3. * std::fabs(volume) / facets_area;
    // Circumradius from the products of opposite edge lengths.
    const double x = std::sqrt(l01) * std::sqrt(l23);
    const double y = std::sqrt(l02) * std::sqrt(l13);
    const double z = std::sqrt(l03) * std::sqrt(l12);
    const double product = (x + y + z) * (x + y - z) * (x - y + z) * (-x + y + z);
    const double circumradius =
        std::sqrt(std::max(product, 0.)) / (24. * std::fabs(volume));
    if (circumradius == 0.) return 0.;
    const double quality = std::min(1., 3. * inradius / circumradius);
    return volume > 0 ? quality : -quality;
}

double triangle_quality(const OwnerTriangle<3>& triangle) {
    const auto& p = triangle.vertices();
    const double a = Vector<3>{p[1], p[2]}.length();
    const double b = Vector<3>{p[0], p[2]}.length();
    const double c = Vector<3>{p[0], p[1]}.length();
    const double area = triangle.area();
    if (area == 0.) return 0.;
    const double inradius = 2. * area / (a + b + c);
    const double circumradius = a * b * c / (4. * area);
    return std::min(1., 2. * inradius / circumradius);
}

}  // namespace ostra
