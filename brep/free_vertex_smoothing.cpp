#include "brep/free_vertex_smoothing.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/geometry/corner_jacobian.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/mesh/cell_descriptor.h"
#include "platform/core/mesh/hybrid_solid.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::internal {
namespace {

constexpr int NB_PASSES = 3;
// The height of a regular tetrahedron over its facet, per edge length.
const double REGULAR_TETRAHEDRON_HEIGHT = std::sqrt(2. / 3.);
// The height of a pyramid over its square base, per base edge length, at
// which its base corners are right-angled trihedra.
const double IDEAL_PYRAMID_HEIGHT = 1. / std::sqrt(2.);
// A move may lower a pyramid that is not the worst cell, but never below
// this (nor below where it stood, if lower): the pyramid layer builds
// pyramids at least this good.
constexpr double PYRAMID_FLOOR = 0.3;

Point<3> centroid(absl::Span<const Point<3>> points) {
    Point<3> sum;
    for (const auto& point : points) sum += point;
    return sum * (1. / static_cast<double>(points.size()));
}

double mean_cycle_length(absl::Span<const Point<3>> points) {
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        total += Vector<3>{points[i], points[(i + 1) % points.size()]}.length();
    return total / static_cast<double>(points.size());
}

// The point at `height` times the mean edge of the facet (a triangle or a
// quadrangle, in cycle order) above its centre, on the side of `side`.
std::optional<Point<3>> ideal_apex(absl::Span<const Point<3>> facet, const Point<3>& side,
                                   double height) {
    const auto centre = centroid(facet);
    auto normal = Vector<3>{facet[0], facet[2]}.cross(
        Vector<3>{facet[1], facet[facet.size() == 4 ? 3 : 0]});
    const auto length = normal.length();
    if (!(length > 0.)) return std::nullopt;
    normal = normal * (1. / length);
    if (normal.dot(Vector<3>{centre, side}) < 0) normal = normal * -1.;
    return centre + normal * (height * mean_cycle_length(facet));
}

class FreeVertexSmoothing {
public:
    FreeVertexSmoothing(const BRep& model, BRepBuilder& builder, const Block3D& block,
                        double max_quality)
        : model_(model),
          builder_(builder),
          block_(block),
          solid_(dynamic_cast<const HybridSolid<3>&>(block.mesh())),
          max_quality_(max_quality) {}

    void apply() {
        const auto vertices = free_vertices();
        for (int pass = 0; pass < NB_PASSES; ++pass) {
            for (const auto vertex : vertices) improve(vertex);
        }
    }

private:
    index_t unique_vertex(index_t vertex) const {
        return model_.unique_vertex({block_.component_id(), vertex});
    }

    std::vector<index_t> free_vertices() const {
        std::vector<index_t> vertices;
        for (index_t vertex = 0; vertex < solid_.nb_vertices(); ++vertex) {
            const auto unique = unique_vertex(vertex);
            if (unique == NO_ID || model_.component_mesh_vertices(unique).size() != 1)
                continue;
            const auto around = solid_.polyhedra_around_vertex(vertex);
            if (!around.empty() &&
                std::all_of(
                    around.begin(), around.end(), [&](const PolyhedronVertex& corner) {
                        const auto type = solid_.polyhedron_type(corner.polyhedron);
                        return type == CellType::tetrahedron || type == CellType::pyramid;
                    })) {
                vertices.push_back(vertex);
            }
        }
        return vertices;
    }

    // The cell's points with `vertex` at `position`.
    absl::InlinedVector<Point<3>, 5> cell_points(index_t cell, index_t vertex,
                                                 const Point<3>& position) const {
        absl::InlinedVector<Point<3>, 5> points;
        for (const auto other : solid_.polyhedron_vertices(cell))
            points.push_back(other == vertex ? position : solid_.point(other));
        return points;
    }

    // The pyramid's rating: its base corners' smallest scaled Jacobian, up
    // to 1 for a pyramid as high as half its base diagonal; none when it is
    // not positively oriented.
    static std::optional<double> pyramid_quality(absl::Span<const Point<3>> p) {
        double worst = 1.;
        for (const auto& c : PYRAMID_CORNER_TETRAHEDRA) {
            if (orient3d(p[c[0]], p[c[1]], p[c[2]], p[c[3]]) != Sign::positive)
                return std::nullopt;
            worst =
                std::min(worst, std::sqrt(2.) * scaled_corner_jacobian(p[c[0]], p[c[1]],
                                                                       p[c[2]], p[c[3]]));
        }
        return worst;
    }

    // The lowest rating each pyramid around the vertex may fall to, in the
    // order of the cells around it.
    std::vector<double> pyramid_floors(index_t vertex) const {
        std::vector<double> floors;
        for (const auto& corner : solid_.polyhedra_around_vertex(vertex)) {
            if (solid_.polyhedron_type(corner.polyhedron) != CellType::pyramid) continue;
            const auto quality = pyramid_quality(
                cell_points(corner.polyhedron, vertex, solid_.point(vertex)));
            floors.push_back(std::min(quality.value_or(0.), PYRAMID_FLOOR));
        }
        return floors;
    }

    // The worst cell around `vertex` standing at `position`; none when a
    // cell would not be positively oriented or a pyramid would fall below
    // its floor.
    std::optional<double> worst_quality(index_t vertex, const Point<3>& position,
                                        const std::vector<double>& floors) const {
        double worst = 1.;
        std::size_t pyramid = 0;
        for (const auto& corner : solid_.polyhedra_around_vertex(vertex)) {
            const auto p = cell_points(corner.polyhedron, vertex, position);
            if (solid_.polyhedron_type(corner.polyhedron) == CellType::tetrahedron) {
                if (orient3d(p[0], p[1], p[2], p[3]) != Sign::positive)
                    return std::nullopt;
                worst = std::min(
                    worst, tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]}));
                continue;
            }
            const auto quality = pyramid_quality(p);
            if (!quality) return std::nullopt;
            if (*quality < floors[pyramid++]) return std::nullopt;
            worst = std::min(worst, *quality);
        }
        return worst;
    }

    // The mean of the ideal positions of `vertex` over its tetrahedra's
    // opposite facets and the bases of the pyramids it is the apex of.
    std::optional<Point<3>> ideal_position(index_t vertex) const {
        Point<3> sum;
        index_t nb_ideals = 0;
        const auto& position = solid_.point(vertex);
        for (const auto& corner : solid_.polyhedra_around_vertex(vertex)) {
            const auto vertices = solid_.polyhedron_vertices(corner.polyhedron);
            absl::InlinedVector<Point<3>, 4> facet;
            const bool tetrahedron =
                solid_.polyhedron_type(corner.polyhedron) == CellType::tetrahedron;
            if (!tetrahedron && corner.vertex_id != 4) continue;
            for (local_index_t v = 0; v < vertices.size(); ++v) {
                if (v != corner.vertex_id) facet.push_back(solid_.point(vertices[v]));
            }
            const auto ideal = ideal_apex(
                facet, position,
                tetrahedron ? REGULAR_TETRAHEDRON_HEIGHT : IDEAL_PYRAMID_HEIGHT);
            if (!ideal) continue;
            sum += *ideal;
            ++nb_ideals;
        }
        if (nb_ideals == 0) return std::nullopt;
        return sum * (1. / static_cast<double>(nb_ideals));
    }

    Point<3> neighbour_centre(index_t vertex) const {
        absl::InlinedVector<index_t, 32> neighbours;
        for (const auto& corner : solid_.polyhedra_around_vertex(vertex)) {
            for (const auto other : solid_.polyhedron_vertices(corner.polyhedron)) {
                if (other != vertex && std::find(neighbours.begin(), neighbours.end(),
                                                 other) == neighbours.end())
                    neighbours.push_back(other);
            }
        }
        absl::InlinedVector<Point<3>, 32> points;
        for (const auto other : neighbours) points.push_back(solid_.point(other));
        return centroid(points);
    }

    void improve(index_t vertex) {
        const auto floors = pyramid_floors(vertex);
        const auto current = worst_quality(vertex, solid_.point(vertex), floors);
        if (!current || *current >= max_quality_) return;
        const auto& position = solid_.point(vertex);
        absl::InlinedVector<Point<3>, 4> candidates;
        if (const auto ideal = ideal_position(vertex)) candidates.push_back(*ideal);
        candidates.push_back(neighbour_centre(vertex));
        const auto nb_targets = candidates.size();
        for (std::size_t k = 0; k < nb_targets; ++k)
            candidates.push_back((position + candidates[k]) * 0.5);
        double best = *current;
        std::optional<Point<3>> chosen;
        for (const auto& candidate : candidates) {
            const auto quality = worst_quality(vertex, candidate, floors);
            if (quality && *quality > best) {
                best = *quality;
                chosen = candidate;
            }
        }
        if (chosen) builder_.set_point(unique_vertex(vertex), *chosen);
    }

    const BRep& model_;
    BRepBuilder& builder_;
    const Block3D& block_;
    const HybridSolid<3>& solid_;
    double max_quality_;
};

}  // namespace

void smooth_free_vertices(const BRep& model, BRepBuilder& builder, double max_quality) {
    for (const auto& block : model.blocks()) {
        FreeVertexSmoothing{model, builder, block, max_quality}.apply();
    }
}

}  // namespace ostra::internal
