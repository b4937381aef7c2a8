/*
 * Collects the triangles bounding a frame field's tetrahedral solid and measures the distance from
 * a point to the nearest one. The constructor keeps each facet without a neighbour and, for block
 * boundaries, each facet between tetrahedra of different blocks. Each triangle's bounding box goes
 * into an AABB tree, so a distance query only has to test the triangles near the point.
 */
#include "frame_field/block_boundary.h"

#include <limits>
#include <utility>

#include "platform/core/geometry/point_triangle_distance.h"

namespace ostra::detail {

BlockBoundary::BlockBoundary(const FrameField& field, BoundaryFacets facets) {
    const auto& solid = field.solid();
    std::vector<BoundingBox<3>> boxes;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
        for (local_index_t f = 0; f < 4; ++f) {
            const PolyhedronFacet facet{t, f};
            const auto adjacent = solid.polyhedron_adjacent(facet);
            // A facet shared by two tetrahedra of different blocks is kept only from the
            // lower-numbered side, so it is stored once.
            if (adjacent && (facets == BoundaryFacets::of_solid || *adjacent < t ||
                             field.block_element(*adjacent).mesh_id ==
                                 field.block_element(t).mesh_id)) {
                continue;
            }
            const auto vertices = solid.polyhedron_facet_vertices(facet);
            triangles_.emplace_back(solid.point(vertices[0]), solid.point(vertices[1]),
                                    solid.point(vertices[2]));
            BoundingBox<3> box;
            for (const auto& point : triangles_.back().vertices()) box.add_point(point);
            boxes.push_back(box);
        }
    }
    // Box i belongs to triangle i, so an element number from the tree indexes triangles_.
    tree_ = AABBTree<3>{boxes};
}

double BlockBoundary::distance(const Point<3>& point) const {
    if (triangles_.empty()) return std::numeric_limits<double>::infinity();
    return tree_
        .closest_element_box(
            point,
            [this](const Point<3>& query, index_t triangle) {
                // The tree proposes triangles by their boxes; this gives the exact distance and
                // closest point for each one.
                const auto nearest = point_triangle_distance(query, triangles_[triangle]);
                return std::make_pair(nearest.distance, nearest.closest_point);
            })
        .distance;
}

}  // namespace ostra::detail
