/*
 * Samples one surface over its current mesh, leaving out the triangles the modifier marks
 * inactive. An AABB tree built once, at construction, answers nearest-triangle queries. Inactive
 * polygons report the largest double as their distance there, so active ones win. The seeds are
 * the tagged vertices and the first front is the border edges of active triangles. Each front edge
 * proposes an apex on both sides of it, in the plane of its host triangle, and each apex is
 * projected back onto the surface.
 */
#include "platform/remeshing/surface_sampler_3d.h"

#include <cmath>
#include <limits>

#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/core/model/helpers/aabb_model_helpers.h"
#include "platform/remeshing/tagged_vertex_points.h"

namespace ostra {

class SurfaceSampler3D::Impl {
public:
    Impl(SamplingData<BRep>& data, const Surface3D& surface)
        : data_(data),
          surface_(surface),
          mesh_(surface.mesh()),
          tree_(create_aabb_tree(mesh_)) {}

    SamplingData<BRep>& data_;
    const Surface3D& surface_;
    const SurfaceMesh<3>& mesh_;
    AABBTree3D tree_;

    bool is_active(index_t triangle) const {
        return data_.modifier().is_polygon_active(surface_, triangle);
    }

    OwnerTriangle<3> triangle(index_t polygon) const {
        // Reads only the first three vertices, so each polygon is taken as a triangle.
        const auto vertices = mesh_.polygon_vertices(polygon);
        return {mesh_.point(vertices[0]), mesh_.point(vertices[1]),
                mesh_.point(vertices[2])};
    }

    // The active triangle nearest to the point and the point's projection on it.
    AABBTree3D::ClosestElement closest(const Point<3>& point) const {
        return tree_.closest_element_box(
            point, [this](const Point<3>& query, index_t polygon) {
                if (!is_active(polygon)) {
                    return std::pair{std::numeric_limits<double>::max(), query};
                }
                // Returns the distance and the projection of the query on this triangle; the tree
                // keeps the smallest.
                const auto nearest = point_triangle_distance(query, triangle(polygon));
                return std::pair{nearest.distance, nearest.closest_point};
            });
    }
};

SurfaceSampler3D::SurfaceSampler3D(SamplingData<BRep>& data, const Surface3D& surface)
    : Sampler<Edge>(data.metric()), impl_(std::make_unique<Impl>(data, surface)) {}

SurfaceSampler3D::~SurfaceSampler3D() = default;

void SurfaceSampler3D::add_initial_points() {
    for (const auto& point :
         detail::tagged_vertex_points(impl_->data_, impl_->surface_)) {
        add_point_to_cells(point);
    }
}

std::vector<Edge> SurfaceSampler3D::initial_queue_elements() {
    const auto& mesh = impl_->mesh_;
    std::vector<Edge> edges;
    for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
        if (!impl_->is_active(polygon)) continue;
        for (local_index_t e = 0; e < mesh.nb_polygon_edges(polygon); ++e) {
            // Only border edges start the front; interior edges of the input mesh are not queued.
            if (!mesh.is_edge_on_border({polygon, e})) continue;
            const auto vertices = mesh.polygon_edge_vertices({polygon, e});
            edges.emplace_back(mesh.point(vertices[0]), mesh.point(vertices[1]));
        }
    }
    return edges;
}

std::vector<SurfaceSampler3D::PotentialPoint> SurfaceSampler3D::compute_potential_points(
    const Edge& edge) {
    const Vector<3> along{edge.first, edge.second};
    const double length = along.length();
    // An edge of length at most GLOBAL_EPSILON_LENGTH proposes nothing.
    if (length <= GLOBAL_EPSILON_LENGTH) return {};
    const auto middle = (edge.first + edge.second) * 0.5;
    const auto host = impl_->closest(middle);
    if (host.element == NO_ID) return {};
    const auto normal = impl_->mesh_.polygon_normal(host.element);
    // A host triangle without a normal gives no candidates.
    if (!normal) return {};
    // normal × along lies in the host triangle's plane and is perpendicular to the edge, so the
    // two signs below give the two sides of the edge.
    const auto side = normal->cross(along);
    // An edge nearly along the normal has no usable side direction. The bound scales with length
    // because `side` is not normalised yet.
    if (side.length() <= GLOBAL_EPSILON * length) return {};
    const auto direction = side.normalize();
    // Apex at metric distance 1 from both ends (flatter for an edge longer
    // than the target, so that the new point stays near the surface patch).
    const double target = metric().length(middle, direction);
    const double half = 0.5 * length;
    // The ideal height is sqrt(t² − (L/2)²): t = 1 and L = 1 give 0.866, an equilateral triangle.
    // Once L exceeds √3·t the floor of 0.25·t² applies: t = 1 and L = 2 give max(0, 0.25), so a
    // height of 0.5.
    const double height =
        std::sqrt(std::max(target * target - half * half, 0.25 * target * target));
    std::vector<PotentialPoint> candidates;
    for (const double sign : {1., -1.}) {
        const auto apex = middle + direction * (sign * height);
        const auto projected = impl_->closest(apex);
        // A candidate that lands far from where it was aimed fell off the
        // surface's border: the border is sampled on its own.
        if (projected.element == NO_ID || projected.distance > 0.5 * height) continue;
        candidates.push_back({projected.element, projected.nearest_point});
    }
    return candidates;
}

std::vector<Edge> SurfaceSampler3D::compute_new_elements(
    absl::Span<const Point<3>> neighbours, const Point<3>& point) {
    // Distances are measured in the metric's local coordinates at `point`, so SAME_POINT is in
    // metric units.
    const auto system = metric().coordinate_system(point);
    const auto coordinates = system.coordinates(point);
    std::vector<Edge> edges;
    for (const auto& neighbour : neighbours) {
        if (point_point_distance(coordinates, system.coordinates(neighbour)) >
            SAME_POINT) {
            edges.emplace_back(point, neighbour);
        }
    }
    // An empty neighbour list gives no edges.
    return edges;
}

BoundingBox<3> SurfaceSampler3D::compute_bbox() {
    // The box of the whole mesh, inactive triangles included.
    return impl_->mesh_.bounding_box();
}

}  // namespace ostra
