/*
 * Computes the cell centres and facet measures that a finite-volume mesh check uses. cell_centre
 * gives a volume centroid built from tetrahedra on each facet's fan. fans_between_centres tests
 * whether some vertex fans the facet so that the two centres lie clearly on opposite sides.
 * non_orthogonality gives the angle between the facet's area vector and the centre line. Facets
 * are passed as points in cycle order.
 */
#include "brep/transitions/facet_orthogonality.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/geometry/owner_tetrahedron.h"

namespace ostra::internal {
namespace {

// The smallest share of the fan's volume a tetrahedron of it may hold: a
// margin over the solvers' strict sign, whose cell centres differ slightly
// on warped facets.
constexpr double MIN_PIECE_SHARE = 1e-4;

Point<3> mean(absl::Span<const Point<3>> points) {
    Point<3> sum;
    for (const auto& point : points) sum += point;
    return sum / static_cast<double>(points.size());
}

// The facet's area vector: the sum of its triangles around the mean of its
// points, which a warped quadrangle's normal is taken as too.
Vector<3> facet_area(absl::Span<const Point<3>> facet) {
    const auto centre = mean(facet);
    Vector<3> area;
    for (std::size_t i = 0; i < facet.size(); ++i) {
        // Half cross products of consecutive points about their mean; for a planar polygon this is
        // its normal scaled by its area, e.g. the unit square in cycle (0,0,0), (1,0,0), (1,1,0),
        // (0,1,0) gives (0,0,1).
        area = area + Vector<3>{centre, facet[i]}.cross(
                          Vector<3>{centre, facet[(i + 1) % facet.size()]});
    }
    return area * 0.5;
}

}  // namespace

Point<3> cell_centre(const CellDescriptor& descriptor,
                     absl::Span<const Point<3>> corners) {
    const auto inside = mean(corners);
    if (descriptor.type == CellType::tetrahedron) return inside;
    Point<3> weighted;
    double volume = 0;
    for (local_index_t f = 0; f < descriptor.nb_facets; ++f) {
        absl::InlinedVector<Point<3>, 4> facet;
        for (local_index_t v = 0; v < descriptor.facet_sizes[f]; ++v)
            facet.push_back(corners[descriptor.facet_vertices[f][v]]);
        const auto facet_centre = mean(facet);
        for (std::size_t i = 0; i < facet.size(); ++i) {
            const auto& next = facet[(i + 1) % facet.size()];
            // Each facet edge closes a tetrahedron with the corners' mean and the facet's mean;
            // absolute volumes keep every weight non-negative even where the cell folds.
            const auto piece = std::fabs(
                OwnerTetrahedron{inside, facet_centre, facet[i], next}.signed_volume());
            weighted += (inside + facet_centre + facet[i] + next) * (piece / 4);
            volume += piece;
        }
    }
    // A cell with zero volume falls back on its corner mean.
    return volume > 0 ? weighted / volume : inside;
}

Point<3> cell_centre(const SolidMesh<3>& mesh, index_t polyhedron) {
    absl::InlinedVector<Point<3>, 8> corners;
    for (const auto vertex : mesh.polyhedron_vertices(polyhedron))
        corners.push_back(mesh.point(vertex));
    return cell_centre(mesh.polyhedron_descriptor(polyhedron), corners);
}

bool fans_between_centres(absl::Span<const Point<3>> facet, const Point<3>& centre,
                          const Point<3>* other_centre) {
    // The side of the fan's tetrahedra with `apex`: +1 or -1 when all are
    // clearly on one side, 0 otherwise.
    const auto side = [&facet](std::size_t base, const Point<3>& apex) {
        absl::InlinedVector<double, 4> pieces;
        double sum = 0;
        // A fan from facet[base] has size - 2 triangles: one for a triangle, two for a quadrangle.
        for (std::size_t k = 1; k + 1 < facet.size(); ++k) {
            pieces.push_back(OwnerTetrahedron{apex, facet[base],
                                              facet[(base + k) % facet.size()],
                                              facet[(base + k + 1) % facet.size()]}
                                 .signed_volume());
            sum += pieces.back();
        }
        // Every piece must share the sign of sum and hold more than 1e-4 of it; a zero sum gives
        // no side.
        const bool clear =
            sum != 0 && std::all_of(pieces.begin(), pieces.end(), [sum](double piece) {
                return piece / sum > MIN_PIECE_SHARE;
            });
        return clear ? (sum > 0 ? 1 : -1) : 0;
    };
    for (std::size_t base = 0; base < facet.size(); ++base) {
        const auto own = side(base, centre);
        if (own == 0) continue;
        // With no cell beyond, one vertex whose fan puts the centre clearly on a side is enough;
        // otherwise that same vertex must put the other centre on the opposite side.
        if (!other_centre || side(base, *other_centre) == -own) return true;
    }
    return false;
}

double non_orthogonality(absl::Span<const Point<3>> facet, const Point<3>& centre,
                         const Point<3>& other_centre) {
    const auto area = facet_area(facet);
    const Vector<3> line{centre, other_centre};
    const auto lengths = area.length() * line.length();
    // Zero area or coinciding centres count as the worst lean.
    if (lengths <= 0) return 90;
    // The absolute dot product makes the angle independent of facet orientation, within 0 to 90
    // degrees; the clamp keeps rounding from pushing acos past 1.
    const auto cosine = std::min(1., std::fabs(area.dot(line)) / lengths);
    return std::acos(cosine) * 180 / std::numbers::pi;
}

}  // namespace ostra::internal
