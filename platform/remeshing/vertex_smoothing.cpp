/*
 * Improves the position of one unique vertex at a time. VertexStar gathers, once, copies of the
 * points of the active elements around the vertex: tetrahedra from blocks, triangles from
 * surfaces, and neighbours from all components including lines, sorted and deduplicated. Its
 * quality queries rate tetrahedra when there are any and triangles otherwise, replacing the
 * vertex's own corner with a trial point. Both improve_vertex_position overloads build targets,
 * try full, half and quarter steps towards each through best_position, and move the vertex through
 * the modifier only when the best trial gains enough and passes a validity check.
 */
#include "platform/remeshing/vertex_smoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/background/collapse_targets.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/modification/star_validity.h"
#include "platform/modification/surface_edge_swap.h"
#include "platform/modification/vertex_relocation.h"
#include "platform/remeshing/element_quality.h"

namespace ostra::detail {

VertexStar::VertexStar(const BRep& model, const BRepGeometricModifier& modifier,
                       index_t unique_vertex)
    : position_(unique_vertex_point(model, unique_vertex)) {
    // The neighbours come from the same walk around the vertex as the
    // elements: each once, by increasing index (unique_vertex_neighbours).
    std::vector<index_t> neighbours;
    // Each tetrahedron stores its block's rank in this walk (nb_blocks - 1);
    // largest_block_volume_change sums volume changes per rank.
    index_t nb_blocks = 0;
    for (const auto& vertex : model.component_mesh_vertices(unique_vertex)) {
        const auto& id = vertex.component_id;
        const auto unique_vertices =
            model.vertex_identifier().component_unique_vertices(id);
        if (id.type() == ComponentType::block()) {
            ++nb_blocks;
            const auto& block = model.block(id.id());
            const auto& mesh = block.mesh();
            for (const auto& around : mesh.polyhedra_around_vertex(vertex.vertex)) {
                // Replaced tetrahedra stay in the mesh but are left out of the star.
                if (!modifier.is_tetrahedron_active(block, around.polyhedron)) continue;
                const auto v = mesh.polyhedron_vertices(around.polyhedron);
                // around.vertex_id is the vertex's local corner in the tetrahedron: the corner
                // that trial points replace.
                tetrahedra_.push_back({{mesh.point(v[0]), mesh.point(v[1]),
                                        mesh.point(v[2]), mesh.point(v[3])},
                                       around.vertex_id,
                                       nb_blocks - 1});
                // A neighbour shared by several elements or components is pushed several times
                // until the sort below.
                for (const auto other : v) {
                    if (other != vertex.vertex)
                        neighbours.push_back(unique_vertices[other]);
                }
            }
        } else if (id.type() == ComponentType::surface()) {
            const auto& surface = model.surface(id.id());
            const auto& mesh = surface.mesh();
            for (const auto& around : mesh.polygons_around_vertex(vertex.vertex)) {
                if (!modifier.is_polygon_active(surface, around.polygon)) continue;
                const auto v = mesh.polygon_vertices(around.polygon);
                // The fourth point is padding: triangle quality and projection read only the first
                // three.
                triangles_.push_back(
                    {{mesh.point(v[0]), mesh.point(v[1]), mesh.point(v[2]), Point<3>{}},
                     around.vertex_id});
                // Per triangle, only the corners next to and before the vertex are neighbours.
                neighbours.push_back(unique_vertices[mesh.polygon_vertex(
                    mesh.next_polygon_vertex(around))]);
                neighbours.push_back(unique_vertices[mesh.polygon_vertex(
                    mesh.previous_polygon_vertex(around))]);
            }
        } else if (id.type() == ComponentType::line()) {
            for (const auto neighbour :
                 component_vertex_neighbours(model, modifier, vertex)) {
                neighbours.push_back(neighbour);
            }
        }
    }
    // Without removing duplicates, a neighbour shared by many elements would weigh more in
    // neighbours_centroid.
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
    // A star with any tetrahedron is rated on tetrahedra alone; its triangles serve only
    // projection and the flatness test.
    return tetrahedra_.empty()
               ? triangle_quality(OwnerTriangle<3>{p[0], p[1], p[2]})
               : tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]});
}

const std::vector<VertexStar::Element>& VertexStar::rated_elements() const {
    return tetrahedra_.empty() ? triangles_ : tetrahedra_;
}

double VertexStar::worst_quality(const Point<3>& point, double enough) const {
    const auto& elements = rated_elements();
    // A star with no rated elements gives the largest double.
    double worst = std::numeric_limits<double>::max();
    for (index_t i = 0; i < elements.size(); ++i) {
        // After rank_by_quality, elements are visited worst first, so the early exit tends to come
        // sooner; before it, in storage order.
        const auto e = worst_first_.empty() ? i : worst_first_[i];
        worst = std::min(worst, element_quality(elements[e], point));
        // On an early exit the value is at most `enough` but may be above the true worst; callers
        // only compare it against that bound.
        if (worst <= enough) return worst;
    }
    return worst;
}

double VertexStar::rank_by_quality() {
    const auto& elements = rated_elements();
    std::vector<double> qualities(elements.size());
    for (index_t e = 0; e < elements.size(); ++e) {
        qualities[e] = element_quality(elements[e], position_);
    }
    worst_first_.resize(elements.size());
    for (index_t e = 0; e < elements.size(); ++e) worst_first_[e] = e;
    // stable_sort keeps equal qualities in storage order, so the ranking is the same for the same
    // star.
    std::stable_sort(worst_first_.begin(), worst_first_.end(),
                     [&](index_t a, index_t b) { return qualities[a] < qualities[b]; });
    // The worst quality at the current position, or the largest double for an empty star.
    return qualities.empty() ? std::numeric_limits<double>::max()
                             : qualities[worst_first_.front()];
}

Point<3> VertexStar::nearest_on_triangles(const Point<3>& point) const {
    Point<3> nearest = point;
    // With no triangles the point comes back unchanged.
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
        // Its vertices are those of its neighbours, whose normals tell.
        if (is_degenerate_triangle(p[0], p[1], p[2])) continue;
        const auto normal = OwnerTriangle<3>{p[0], p[1], p[2]}.normal();
        if (!normal) return false;
        if (!first) {
            first = normal;
        } else if (first->dot(*normal) < 1. - 1e-9) {
            return false;
        }
    }
    // A star whose triangles are all degenerate is not flat; a star with no triangles is.
    return first.has_value() || triangles_.empty();
}

Point<3> VertexStar::ideal_apex(const Element& tetrahedron) const {
    std::array<Point<3>, 3> facet;
    local_index_t next = 0;
    for (local_index_t v = 0; v < 4; ++v) {
        // Keeps the three points of the facet opposite the vertex, in their order.
        if (v != tetrahedron.vertex) facet[next++] = tetrahedron.points[v];
    }
    const OwnerTriangle<3> triangle{facet[0], facet[1], facet[2]};
    const auto centre = triangle.barycenter();
    auto normal = triangle.normal();
    if (!normal) return position_;
    // Turns the normal towards the vertex's side, so the apex stays on the side of the facet where
    // the vertex is.
    if (Vector<3>{centre, position_}.dot(*normal) < 0) *normal = *normal * -1.;
    const double edge =
        (Vector<3>{facet[0], facet[1]}.length() + Vector<3>{facet[1], facet[2]}.length() +
         Vector<3>{facet[2], facet[0]}.length()) /
        3.;
    // sqrt(2/3)·a is the height of a regular tetrahedron with edge a: a mean edge of 1 puts the
    // apex 0.816 above the facet's barycentre.
    return centre + *normal * (std::sqrt(2. / 3.) * edge);
}

Point<3> VertexStar::ideal_position() const {
    // A star without tetrahedra targets its current position, a trial that cannot beat the
    // starting bar.
    if (tetrahedra_.empty()) return position_;
    Point<3> sum;
    for (const auto& tetrahedron : tetrahedra_) sum += ideal_apex(tetrahedron);
    return sum / static_cast<double>(tetrahedra_.size());
}

Point<3> VertexStar::worst_ideal_position() const {
    const Element* worst = nullptr;
    double worst_quality = std::numeric_limits<double>::max();
    for (const auto& tetrahedron : tetrahedra_) {
        const auto& p = tetrahedron.points;
        const double quality =
            tetrahedron_quality(OwnerTetrahedron{p[0], p[1], p[2], p[3]});
        if (quality < worst_quality) {
            worst_quality = quality;
            worst = &tetrahedron;
        }
    }
    // Qualities are taken at the current positions; on a tie the first tetrahedron is kept, and
    // with no tetrahedra the current position is returned.
    return worst == nullptr ? position_ : ideal_apex(*worst);
}

namespace {

// When the worst quality of the star is below this, the second overload adds the worst
// tetrahedron's ideal apex as a target.
constexpr double POOR_QUALITY = 0.3;

// The best of the moves towards the targets (full, half and quarter steps,
// each placed by `place` and kept when `accept` takes it) when it raises the
// star's worst quality by more than `min_gain`.
template <typename Place, typename Accept>
std::optional<Point<3>> best_position(VertexStar& star,
                                      absl::Span<const Point<3>> targets,
                                      const Place& place, const Accept& accept,
                                      double min_gain) {
    const auto& start = star.position();
    // The bar is the current worst quality plus min_gain, so a kept trial beats the present star
    // by more than min_gain. The call also ranks the elements worst first for worst_quality.
    double best_quality = star.rank_by_quality() + min_gain;
    std::optional<Point<3>> best;
    for (const auto& target : targets) {
        for (const double step : {1., 0.5, 0.25}) {
            const auto candidate = place(start + (target - start) * step);
            // Passing the bar as `enough` stops the scan once the trial can no longer win.
            const double quality = star.worst_quality(candidate, best_quality);
            // The comparison is strict and the bar rises with each success, so on ties the earlier
            // target and the longer step win.
            if (quality > best_quality && accept(candidate)) {
                best_quality = quality;
                best = candidate;
            }
        }
    }
    return best;
}

Point<3> neighbours_centroid(const VertexStar& star) {
    Point<3> centroid;
    for (const auto& point : star.neighbour_points()) centroid += point;
    // Divides by the neighbour count; both callers return early when there are no neighbours.
    return centroid / static_cast<double>(star.neighbour_points().size());
}

}  // namespace

bool is_block_interior(const BRep& model, index_t unique_vertex) {
    const auto& vertices = model.component_mesh_vertices(unique_vertex);
    // A vertex bound to no component is not interior.
    return !vertices.empty() &&
           std::all_of(vertices.begin(), vertices.end(),
                       [](const ComponentMeshVertex& vertex) {
                           return vertex.component_id.type() == ComponentType::block();
                       });
}

double VertexStar::largest_block_volume_change(const Point<3>& point) const {
    std::vector<double> changes;
    // Each tetrahedron is copied, so the trial point leaves the star unchanged, while `p` refers
    // to the copy's points and `after` sees the trial.
    for (auto tetrahedron : tetrahedra_) {
        const auto& p = tetrahedron.points;
        const double before = OwnerTetrahedron{p[0], p[1], p[2], p[3]}.signed_volume();
        tetrahedron.points[tetrahedron.vertex] = point;
        const double after = OwnerTetrahedron{p[0], p[1], p[2], p[3]}.signed_volume();
        // The per-block table grows on demand, indexed by block rank.
        if (changes.size() <= tetrahedron.block)
            changes.resize(tetrahedron.block + 1, 0.);
        changes[tetrahedron.block] += after - before;
    }
    double largest = 0;
    // Changes keep their sign within a block, so volume moved between one block's tetrahedra
    // cancels out. The largest net change over all blocks is returned, 0 for a star with no
    // tetrahedra.
    for (const double change : changes) largest = std::max(largest, std::fabs(change));
    return largest;
}

bool improve_vertex_position(const BRep& model, BRepGeometricModifier& modifier,
                             index_t unique_vertex, VertexFreedom freedom,
                             double min_gain) {
    // Locked vertices never move.
    if (modifier.is_unique_vertex_locked(unique_vertex)) return false;
    VertexStar star{model, modifier, unique_vertex};
    if (star.neighbour_points().empty() ||
        (freedom == VertexFreedom::on_surface && !star.are_triangles_flat())) {
        return false;
    }
    const std::array<Point<3>, 2> targets{neighbours_centroid(star),
                                          star.ideal_position()};
    const auto best = best_position(
        star, targets,
        [&](const Point<3>& point) {
            // On a surface, each trial is projected onto the nearest of the star's triangles;
            // otherwise the trial is used as it is.
            return freedom == VertexFreedom::on_surface ? star.nearest_on_triangles(point)
                                                        : point;
        },
        [](const Point<3>&) { return true; }, min_gain);
    // Only the winner is checked: when it fails, nothing moves, and the runner-up is not tried.
    if (!best || !is_move_unique_vertex_valid(model, unique_vertex, *best)) return false;
    modifier.move_unique_vertex(unique_vertex, *best);
    return true;
}

bool improve_vertex_position(const BRep& model, BRepGeometricModifier& modifier,
                             index_t unique_vertex, const ReferenceMoves& moves,
                             double min_gain) {
    // Unlike the first overload, a vertex bound to no component returns before the star is built.
    if (modifier.is_unique_vertex_locked(unique_vertex) ||
        model.component_mesh_vertices(unique_vertex).empty()) {
        return false;
    }
    VertexStar star{model, modifier, unique_vertex};
    if (star.neighbour_points().empty()) return false;
    // Around a poor tetrahedron, its own ideal place too: the mean of the
    // ideal places can leave one sliver as it is.
    std::vector<Point<3>> targets{neighbours_centroid(star), star.ideal_position()};
    if (star.worst_quality(star.position()) < POOR_QUALITY) {
        targets.push_back(star.worst_ideal_position());
    }
    const auto best = best_position(
        star, targets,
        [&](const Point<3>& point) {
            // Trials are projected by the reference instead of onto the star's triangles.
            return moves.reference.project(model, unique_vertex, point);
        },
        [&](const Point<3>& point) {
            // A trial is rejected when its projection lands back on the current position or when
            // any block's net volume changes beyond max_volume_change.
            return point != star.position() &&
                   star.largest_block_volume_change(point) <= moves.max_volume_change;
        },
        min_gain);
    const std::array<index_t, 1> moved{unique_vertex};
    // The winner must keep the element orientations with this one vertex moved; otherwise nothing
    // moves.
    if (!best || !keeps_orientations(model, moved, *best)) return false;
    modifier.move_unique_vertex(unique_vertex, *best);
    return true;
}

}  // namespace ostra::detail
