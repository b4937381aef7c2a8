#include "platform/remeshing/element_quality.h"

#include <cmath>

namespace ostra {

double tetrahedron_quality(const OwnerTetrahedron& tetrahedron) {
    const auto& p = tetrahedron.vertices();
    const double volume = tetrahedron.signed_volume();
    if (volume == 0.) return 0.;
    double area = 0;
    for (local_index_t facet = 0; facet < 4; ++facet) {
        area +=
            OwnerTriangle<3>{p[(facet + 1) % 4], p[(facet + 2) % 4], p[(facet + 3) % 4]}
                .area();
    }
    const double inradius = 3. * std::fabs(volume) / area;
    // Circumradius from the products of opposite edge lengths.
    const auto length = [&p](local_index_t a, local_index_t b) {
        return Vector<3>{p[a], p[b]}.length();
    };
    const double x = length(0, 1) * length(2, 3);
    const double y = length(0, 2) * length(1, 3);
    const double z = length(0, 3) * length(1, 2);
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
