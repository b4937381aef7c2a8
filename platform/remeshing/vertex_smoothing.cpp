#include "platform/remeshing/vertex_smoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/modification/vertex_relocation.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::detail {

VertexStar::VertexStar(const BRep& model, const BRepGeometricModifier& modifier,
                       index_t unique_vertex)
    : position_(unique_vertex_point(model, unique_vertex)) {
    // The neighbours in a block come from the tetrahedra gathered here;
    // those in other components from their own elements.
    std::vector<index_t> neighbours;
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto& type = vertex.component_id.type();
        if (type == ComponentType::block()) {
            const auto& block = model.block(vertex.component_id.id());
            const auto& mesh = block.mesh();
            const auto unique_vertices =
                model.vertex_identifier().component_unique_vertices(vertex.component_id);
            const auto star = mesh.polyhedra_around_vertex(vertex.vertex);
            tetrahedra_.reserve(tetrahedra_.size() + star.size());
            neighbours.reserve(neighbours.size() + 3 * star.size());
            for (const auto& around : star) {
                if (!modifier.is_tetrahedron_active(block, around.polyhedron)) continue;
                const auto v = mesh.polyhedron_vertices(around.polyhedron);
                tetrahedra_.push_back({{mesh.point(v[0]), mesh.point(v[1]),
                                        mesh.point(v[2]), mesh.point(v[3])},
                                       around.vertex_id});
                for (const auto other : v) {
                    if (other != vertex.vertex)
                        neighbours.push_back(unique_vertices[other]);
                }
            }
            continue;
        }
        const auto others = component_vertex_neighbours(model, modifier, vertex);
        neighbours.insert(neighbours.end(), others.begin(), others.end());
        if (type == ComponentType::surface()) {
            const auto& surface = model.surface(vertex.component_id.id());
            const auto& mesh = surface.mesh();
            for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
                if (!modifier.is_polygon_active(surface, around.polygon)) continue;
                const auto v = mesh.polygon_vertices(around.polygon);
                triangles_.push_back(
                    {{mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2]), Point<3>{}},
                     around.vertex_id});
            }
        }
    }
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    neighbour_points_.reserve(neighbours.size());
    for (const auto neighbour : neighbours) {
        neighbour_points_.push_back(unique_vertex_point(model, neighbour));
    }
}

double VertexStar::element_quality(const Element& element, const Point<3>& point) const {
    auto p = element.points;
    p[element.vertex] = point;
    return tetrahedra_.empty()
               ? triangle_quality(OwnerTriangle<3>{p[0], p[1], p[2]})
               : tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]});
}

const std::vector<VertexStar::Element>& VertexStar::rated_elements() const {
    return tetrahedra_.empty() ? triangles_ : tetrahedra_;
}

double VertexStar::worst_quality(const Point<3>& point, double floor) const {
    const auto& elements = rated_elements();
    double worst = std::numeric_limits<double>::max();
    for (index_t i = 0; i < elements.size(); ++i) {
        const auto e = worst_first_.empty() ? i : worst_first_[i];
        worst = std::min(worst, element_quality(elements[e], point));
        if (worst <= floor) return worst;
    }
    return worst;
}

double VertexStar::rank_by_quality() {
    const auto& elements = rated_elements();
    std::vector<std::pair<double, index_t>> ranked;
    ranked.reserve(elements.size());
    for (index_t e = 0; e < elements.size(); ++e) {
        ranked.emplace_back(element_quality(elements[e], position_), e);
    }
    std::sort(ranked.begin(), ranked.end());
    worst_first_.clear();
    for (const auto& entry : ranked) worst_first_.push_back(entry.second);
    return ranked.empty() ? std::numeric_limits<double>::max() : ranked.front().first;
}

Point<3> VertexStar::nearest_on_triangles(const Point<3>& point) const {
    Point<3> nearest = point;
    double distance = std::numeric_limits<double>::max();
    for (const auto& triangle : triangles_) {
        const auto& p = triangle.points;
        const auto projection =
            point_triangle_distance(point, OwnerTriangle<3>{p[0], p[1], p[2]});
        if (projection.distance < distance) {
            distance = projection.distance;
            nearest = projection.closest_point;
        }
    }
    return nearest;
}

bool VertexStar::are_triangles_flat() const {
    std::optional<Vector<3>> first;
    for (const auto& triangle : triangles_) {
        const auto& p = triangle.points;
        const auto normal = OwnerTriangle<3>{p[0], p[1], p[2]}.normal();
        if (!normal) return false;
        if (!first) {
            first = normal;
        } else if (first->dot(*normal) < 1. - 1e-9) {
            return false;
        }
    }
    return true;
}

Point<3> VertexStar::ideal_position() const {
    if (tetrahedra_.empty()) return position_;
    Point<3> sum;
    for (const auto& tetrahedron : tetrahedra_) {
        std::array<Point<3>, 3> facet;
        local_index_t next = 0;
        for (local_index_t v = 0; v < 4; ++v) {
            if (v != tetrahedron.vertex) facet[next++] = tetrahedron.points[v];
        }
        const OwnerTriangle<3> triangle{facet[0], facet[1], facet[2]};
        const auto centre = triangle.barycenter();
        auto normal = triangle.normal();
        if (!normal) {
            sum += position_;
            continue;
        }
        if (Vector<3>{centre, position_}.dot(*normal) < 0) *normal = *normal * -1.;
        const double edge = (Vector<3>{facet[0], facet[1]}.length() +
                             Vector<3>{facet[1], facet[2]}.length() +
                             Vector<3>{facet[2], facet[0]}.length()) /
                            3.;
        sum += centre + *normal * (std::sqrt(2. / 3.) * edge);
    }
    return sum / static_cast<double>(tetrahedra_.size());
}

bool improve_vertex_position(const BRep& model, BRepGeometricModifier& modifier,
                             index_t unique_vertex, VertexFreedom freedom,
                             double min_gain) {
    if (modifier.is_unique_vertex_locked(unique_vertex)) return false;
    VertexStar star{model, modifier, unique_vertex};
    const auto& start = star.position();
    if (star.neighbour_points().empty() ||
        (freedom == VertexFreedom::on_surface && !star.are_triangles_flat())) {
        return false;
    }
    Point<3> centroid;
    for (const auto& point : star.neighbour_points()) centroid += point;
    centroid = centroid / static_cast<double>(star.neighbour_points().size());
    const std::array<Point<3>, 2> targets{centroid, star.ideal_position()};
    double best_quality = star.rank_by_quality() + min_gain;
    std::optional<Point<3>> best;
    for (const auto& target : targets) {
        for (const double step : {1., 0.5, 0.25}) {
            auto candidate = start + (target - start) * step;
            if (freedom == VertexFreedom::on_surface) {
                candidate = star.nearest_on_triangles(candidate);
            }
            const double quality = star.worst_quality(candidate, best_quality);
            if (quality > best_quality) {
                best_quality = quality;
                best = candidate;
            }
        }
    }
    if (!best || !is_move_unique_vertex_valid(model, unique_vertex, *best)) return false;
    modifier.move_unique_vertex(unique_vertex, *best);
    return true;
}

}  // namespace ostra::detail
