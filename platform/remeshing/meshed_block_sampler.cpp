/*
 * Supplies the block-filling hooks of Sampler<Triangle>: seeds from the block's tagged vertex
 * points, a first front of the border facets of active tetrahedra, apex proposals on both sides of
 * each front triangle, and new front triangles from pairs of neighbours. Impl builds an AABB tree
 * over the block mesh once, at construction, and locates every proposed apex through it, so the
 * mesh must not change while sampling.
 */
#include "platform/remeshing/meshed_block_sampler.h"

#include <cmath>

#include "platform/core/geometry/aabb_tree.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/point_distance.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/model/helpers/aabb_model_helpers.h"
#include "platform/remeshing/tagged_vertex_points.h"

namespace ostra {

class MeshedBlockSampler::Impl {
public:
    Impl(SamplingData<BRep>& data, const Block3D& block)
        : data_(data),
          block_(block),
          mesh_(block.mesh()),
          tree_(create_aabb_tree(mesh_)) {}

    SamplingData<BRep>& data_;
    const Block3D& block_;
    const SolidMesh<3>& mesh_;
    // Box indices are tetrahedron indices of mesh_, which locate() relies on.
    AABBTree3D tree_;

    bool is_active(index_t tetrahedron) const {
        return data_.modifier().is_tetrahedron_active(block_, tetrahedron);
    }

    // The first active tetrahedron (by index) holding the point, boundary
    // included; none outside the block.
    index_t locate(const Point<3>& point) const {
        // Boxes only bound their tetrahedra, so each hit is checked exactly: the point counts as
        // inside when its distance to the tetrahedron is zero. Inactive tetrahedra are skipped.
        for (const auto tetrahedron : tree_.containing_boxes(point)) {
            if (!is_active(tetrahedron)) continue;
            const auto v = mesh_.polyhedron_vertices(tetrahedron);
            const OwnerTetrahedron shape{mesh_.point(v[0]), mesh_.point(v[1]),
                                         mesh_.point(v[2]), mesh_.point(v[3])};
            if (point_tetrahedron_distance(point, shape).distance == 0.)
                return tetrahedron;
        }
        return NO_ID;
    }
};

MeshedBlockSampler::MeshedBlockSampler(SamplingData<BRep>& data, const Block3D& block)
    : Sampler<Triangle>(data.metric()), impl_(std::make_unique<Impl>(data, block)) {}

MeshedBlockSampler::~MeshedBlockSampler() = default;

void MeshedBlockSampler::add_initial_points() {
    // Seeding the cells with these points keeps new points away from vertices already tagged on
    // corners, lines and surfaces.
    for (const auto& point : detail::tagged_vertex_points(impl_->data_, impl_->block_)) {
        add_point_to_cells(point);
    }
}

std::vector<Triangle> MeshedBlockSampler::initial_queue_elements() {
    const auto& mesh = impl_->mesh_;
    std::vector<Triangle> triangles;
    // Inactive tetrahedra are skipped; each facet on the mesh border becomes a front triangle of
    // three copied points.
    for (index_t tetrahedron = 0; tetrahedron < mesh.nb_polyhedra(); ++tetrahedron) {
        if (!impl_->is_active(tetrahedron)) continue;
        for (local_index_t f = 0; f < mesh.nb_polyhedron_facets(tetrahedron); ++f) {
            if (!mesh.is_polyhedron_facet_on_border({tetrahedron, f})) continue;
            const auto vertices = mesh.polyhedron_facet_vertices({tetrahedron, f});
            triangles.emplace_back(mesh.point(vertices[0]), mesh.point(vertices[1]),
                                   mesh.point(vertices[2]));
        }
    }
    return triangles;
}

std::vector<MeshedBlockSampler::PotentialPoint>
MeshedBlockSampler::compute_potential_points(const Triangle& triangle) {
    const auto normal = triangle.normal();
    // A degenerate triangle has no normal and proposes nothing.
    if (!normal) return {};
    const auto centre = triangle.barycenter();
    // spread is the mean distance from the centre to the three vertices. For an equilateral
    // triangle of side 1 under a target of 1, spread is about 0.577 and height sqrt(1 - 1/3),
    // about 0.816, a regular tetrahedron's height; a spread beyond about 0.87 falls back to height
    // 0.5.
    double spread = 0;
    for (const auto& vertex : triangle.vertices())
        spread += point_point_distance(centre, vertex);
    spread /= 3.;
    // Apex at metric distance 1 from the vertices; for a triangle wider than
    // a regular one, no flatter than half the target.
    const double target = metric().length(centre, *normal);
    const double height =
        std::sqrt(std::max(target * target - spread * spread, 0.25 * target * target));
    std::vector<PotentialPoint> candidates;
    // The triangle's orientation is not used, so both sides are tried; an apex that locate() finds
    // in no active tetrahedron is dropped, and each kept one carries its host for insertion.
    for (const double sign : {1., -1.}) {
        const auto apex = centre + *normal * (sign * height);
        const auto host = impl_->locate(apex);
        if (host != NO_ID) candidates.push_back({host, apex});
    }
    return candidates;
}

std::vector<Triangle> MeshedBlockSampler::compute_new_elements(
    absl::Span<const Point<3>> neighbours, const Point<3>& point) {
    // Neighbours are mapped into the metric's coordinate system at the new point, so SAME_POINT
    // and NEIGHBOURHOOD compare distances in target lengths.
    const auto system = metric().coordinate_system(point);
    std::vector<Point<3>> coordinates;
    coordinates.reserve(neighbours.size());
    for (const auto& neighbour : neighbours)
        coordinates.push_back(system.coordinates(neighbour));
    std::vector<Triangle> triangles;
    // Each unordered pair is visited once: four neighbours give at most six triangles.
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        for (std::size_t j = i + 1; j < neighbours.size(); ++j) {
            const double distance = point_point_distance(coordinates[i], coordinates[j]);
            if (distance > SAME_POINT && distance < NEIGHBOURHOOD) {
                triangles.emplace_back(point, neighbours[i], neighbours[j]);
            }
        }
    }
    return triangles;
}

BoundingBox<3> MeshedBlockSampler::compute_bbox() {
    return impl_->mesh_.bounding_box();
}

}  // namespace ostra
