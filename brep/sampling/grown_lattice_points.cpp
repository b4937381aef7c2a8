#include "brep/sampling/grown_lattice_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "absl/container/flat_hash_map.h"
#include "absl/container/inlined_vector.h"
#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/owner_triangle.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/geometry/vector.h"
#include "platform/core/model/helpers/aabb_model_helpers.h"

namespace ostra::internal {
namespace {

// Steps from one vertex closer than this in angle (cosine) are one direction:
// the hexahedra around a vertex of a flat stretch of border all give it.
constexpr double SAME_DIRECTION_COSINE = 0.8;
// A point near the border lands on it when the border point lies between
// these multiples of its step from where it grows, within this cosine of the
// step's direction.
constexpr std::pair<double, double> LANDING_REACH{0.6, 1.5};
constexpr double LANDING_COSINE = 0.9;
// Points this close to a tetrahedron lie in it.
constexpr double IN_TETRAHEDRON_DISTANCE = 1e-9;

// Points kept so far, hashed by cells of one size for the distance queries.
class PointGrid {
public:
    explicit PointGrid(double cell) : cell_(cell) {}

    void add(const Point<3>& point) { cells_[key(point)].push_back(point); }

    // Whether a point lies nearer than `radius` (at most the cell size).
    bool has_point_near(const Point<3>& point, double radius) const {
        const auto center = key(point);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found =
                        cells_.find(Key{center[0] + dx, center[1] + dy, center[2] + dz});
                    if (found == cells_.end()) continue;
                    for (const auto& other : found->second) {
                        if (Vector<3>{point, other}.length2() < radius * radius)
                            return true;
                    }
                }
            }
        }
        return false;
    }

private:
    using Key = std::array<std::int64_t, 3>;
    Key key(const Point<3>& point) const {
        return {static_cast<std::int64_t>(std::floor(point[0] / cell_)),
                static_cast<std::int64_t>(std::floor(point[1] / cell_)),
                static_cast<std::int64_t>(std::floor(point[2] / cell_))};
    }

    double cell_;
    absl::flat_hash_map<Key, std::vector<Point<3>>> cells_;
};

// The block's border triangles and the tree over them and over its
// tetrahedra, for the clearance and the host of a point.
class BlockLocator {
public:
    explicit BlockLocator(const TetrahedralSolid<3>& mesh)
        : mesh_(mesh), tetrahedra_(create_aabb_tree(mesh)) {
        std::vector<BoundingBox<3>> boxes;
        for (index_t tetrahedron = 0; tetrahedron < mesh.nb_polyhedra(); ++tetrahedron) {
            for (local_index_t f = 0; f < 4; ++f) {
                if (!mesh.is_polyhedron_facet_on_border({tetrahedron, f})) continue;
                const auto vertices = mesh.polyhedron_facet_vertices({tetrahedron, f});
                border_.push_back({mesh.point(vertices[0]), mesh.point(vertices[1]),
                                   mesh.point(vertices[2])});
                border_tetrahedra_.push_back(tetrahedron);
                BoundingBox<3> box;
                for (const auto& point : border_.back()) box.add_point(point);
                boxes.push_back(box);
            }
        }
        border_tree_ = AABBTree3D{boxes};
    }

    // The nearest point of the border, and the tetrahedron it bounds.
    HostedPoint nearest_border_point(const Point<3>& point) const {
        const auto nearest = border_tree_.closest_element_box(
            point, [this](const Point<3>& query, index_t triangle) {
                const auto& corners = border_[triangle];
                const auto distance = point_triangle_distance(
                    query, OwnerTriangle<3>{corners[0], corners[1], corners[2]});
                return std::pair{distance.distance, distance.closest_point};
            });
        if (nearest.element == NO_ID) return {};
        return {nearest.nearest_point, border_tetrahedra_[nearest.element]};
    }

    double border_distance(const Point<3>& point) const {
        return border_tree_
            .closest_element_box(point,
                                 [this](const Point<3>& query, index_t triangle) {
                                     const auto& corners = border_[triangle];
                                     const auto distance = point_triangle_distance(
                                         query, OwnerTriangle<3>{corners[0], corners[1],
                                                                 corners[2]});
                                     return std::pair{distance.distance,
                                                      distance.closest_point};
                                 })
            .distance;
    }

    index_t host(const Point<3>& point) const {
        for (const auto tetrahedron : tetrahedra_.containing_boxes(point)) {
            const auto vertices = mesh_.polyhedron_vertices(tetrahedron);
            const OwnerTetrahedron shape{mesh_.point(vertices[0]), mesh_.point(vertices[1]),
                                         mesh_.point(vertices[2]), mesh_.point(vertices[3])};
            if (point_tetrahedron_distance(point, shape).distance <=
                IN_TETRAHEDRON_DISTANCE) {
                return tetrahedron;
            }
        }
        return NO_ID;
    }

private:
    const TetrahedralSolid<3>& mesh_;
    AABBTree3D tetrahedra_;
    std::vector<std::array<Point<3>, 3>> border_;
    std::vector<index_t> border_tetrahedra_;
    AABBTree3D border_tree_;
};

// The vertex of hexahedron `polyhedron` joined to `vertex` by an edge that
// leaves facet `facet` (the other end of the edge out of the facet).
index_t off_facet_neighbour(const SolidMesh<3>& mesh, index_t polyhedron,
                            const PolyhedronFacetVertices& facet, index_t vertex) {
    const auto in_facet = [&facet](index_t other) {
        return std::find(facet.begin(), facet.end(), other) != facet.end();
    };
    for (const auto& cycle : mesh.polyhedron_facets_vertices(polyhedron)) {
        const auto size = cycle.size();
        for (std::size_t i = 0; i < size; ++i) {
            if (cycle[i] != vertex) continue;
            for (const auto other : {cycle[(i + 1) % size], cycle[(i + size - 1) % size]}) {
                if (!in_facet(other)) return other;
            }
        }
    }
    return NO_ID;
}

std::array<index_t, 4> facet_key(const PolyhedronFacetVertices& facet) {
    std::array<index_t, 4> key{NO_ID, NO_ID, NO_ID, NO_ID};
    std::copy(facet.begin(), facet.end(), key.begin());
    std::sort(key.begin(), key.end());
    return key;
}

// Per element vertex on the free border, its distinct outward steps (at most
// three), in the order the border facets give them.
using Steps = absl::InlinedVector<Vector<3>, 3>;

void add_step(Steps& steps, absl::InlinedVector<int, 3>& counts, const Vector<3>& step) {
    const auto length = step.length();
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const auto mean = steps[s] / counts[s];
        if (mean.dot(step) > SAME_DIRECTION_COSINE * mean.length() * length) {
            steps[s] = steps[s] + step;
            ++counts[s];
            return;
        }
    }
    if (steps.size() == 3) return;
    steps.push_back(step);
    counts.push_back(1);
}

// How many hexahedra hold each facet (by its sorted vertices): the element
// meshes need not carry their adjacencies.
absl::flat_hash_map<std::array<index_t, 4>, int> facet_counts(const SolidMesh<3>& mesh) {
    absl::flat_hash_map<std::array<index_t, 4>, int> counts;
    for (index_t polyhedron = 0; polyhedron < mesh.nb_polyhedra(); ++polyhedron) {
        for (const auto& facet : mesh.polyhedron_facets_vertices(polyhedron)) {
            ++counts[facet_key(facet)];
        }
    }
    return counts;
}

}  // namespace

GrownLattice grown_lattice_points(const SolidMesh<3>& element_mesh,
                                  const TetrahedralSolid<3>& block_mesh,
                                  std::size_t layers, double clearance) {
    GrownLattice result;
    if (element_mesh.nb_polyhedra() == 0 || layers == 0) return result;
    // The vertices in the order they first appear on a free border facet.
    std::vector<index_t> order;
    absl::flat_hash_map<index_t, std::pair<Steps, absl::InlinedVector<int, 3>>> steps;
    double longest = 0.;
    const auto holders = facet_counts(element_mesh);
    for (index_t polyhedron = 0; polyhedron < element_mesh.nb_polyhedra(); ++polyhedron) {
        for (const auto& facet : element_mesh.polyhedron_facets_vertices(polyhedron)) {
            if (holders.at(facet_key(facet)) != 1) continue;
            for (const auto vertex : facet) {
                const auto inner = off_facet_neighbour(element_mesh, polyhedron, facet, vertex);
                if (inner == NO_ID) continue;
                const Vector<3> step{element_mesh.point(inner), element_mesh.point(vertex)};
                longest = std::max(longest, step.length());
                auto [entry, added] = steps.try_emplace(vertex);
                if (added) order.push_back(vertex);
                add_step(entry->second.first, entry->second.second, step);
            }
        }
    }
    if (longest <= 0.) return result;
    // Every distance checked is at most clearance times a step.
    PointGrid kept{clearance * longest};
    for (index_t vertex = 0; vertex < element_mesh.nb_vertices(); ++vertex) {
        kept.add(element_mesh.point(vertex));
    }
    for (index_t polyhedron = 0; polyhedron < element_mesh.nb_polyhedra(); ++polyhedron) {
        kept.add(element_mesh.polyhedron_barycenter(polyhedron));
    }
    const BlockLocator locator{block_mesh};
    const auto layer_count = static_cast<int>(layers);
    for (const auto vertex : order) {
        const auto& [sums, counts] = steps.at(vertex);
        Steps mean;
        for (std::size_t s = 0; s < sums.size(); ++s) mean.push_back(sums[s] / counts[s]);
        // Multiples 0..layers of each step; not all zero.
        std::array<int, 3> multiples{0, 0, 0};
        const auto nb_steps = mean.size();
        while (true) {
            std::size_t digit = 0;
            while (digit < nb_steps && multiples[digit] == layer_count) {
                multiples[digit] = 0;
                ++digit;
            }
            if (digit == nb_steps) break;
            ++multiples[digit];
            Vector<3> offset{};
            double step_length = 0.;
            for (std::size_t s = 0; s < nb_steps; ++s) {
                if (multiples[s] == 0) continue;
                offset = offset + mean[s] * multiples[s];
                step_length = std::max(step_length, mean[s].length());
            }
            const auto& origin = element_mesh.point(vertex);
            auto point = origin + offset;
            const auto radius = clearance * step_length;
            if (kept.has_point_near(point, radius)) continue;
            index_t host = NO_ID;
            if (locator.border_distance(point) < radius) {
                // Near the border the lattice lands on it, when the border
                // point lies about one step ahead along the same direction.
                const auto landing = locator.nearest_border_point(point);
                if (landing.tetrahedron == NO_ID) continue;
                const Vector<3> reach{origin, landing.point};
                const auto length = offset.length();
                if (reach.length() < LANDING_REACH.first * length ||
                    reach.length() > LANDING_REACH.second * length ||
                    reach.dot(offset) < LANDING_COSINE * reach.length() * length ||
                    kept.has_point_near(landing.point, radius)) {
                    continue;
                }
                point = landing.point;
                host = landing.tetrahedron;
            } else {
                host = locator.host(point);
            }
            if (host == NO_ID) continue;
            kept.add(point);
            result.points.push_back({point, host});
            for (std::size_t s = 0; s < nb_steps; ++s) {
                if (multiples[s] != 0) result.edge_middles.push_back(point + mean[s] * -0.5);
            }
        }
    }
    return result;
}

}  // namespace ostra::internal
