/*
 * Answers point-in-block queries by ray parity. The constructor splits each block's boundary
 * polygons into fan triangles, drops collinear ones, and indexes their boxes in an AABB tree
 * stored under the block's uuid. A query first tests the point against the triangles whose boxes
 * contain it. It then casts segments along the fixed directions and counts the exact crossings
 * that `crossing` reports for the triangles whose boxes meet each segment's box. The first
 * direction with no degenerate hit decides, and the triangles and trees are only read after
 * construction.
 */
#include "platform/core/model/brep_ray_tracing.h"

#include <array>
#include <optional>
#include <string>

#include "platform/core/basic/open_ostra_exception.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/core/geometry/owner_segment.h"
#include "platform/core/geometry/segment_triangle_intersection_detection.h"

namespace ostra {
namespace {

// Near-axis directions keep the cast segment's box thin, so that the tree
// hands few triangles to test; their small uneven offsets keep the segment
// off the axis-aligned edges and vertices that meshes often have.
const std::array<Vector3D, 12> RAY_DIRECTIONS{
    Vector3D{{1, 0.0237, 0.0151}},   Vector3D{{0.0291, 1, -0.0127}},
    Vector3D{{0.0137, -0.0263, 1}},  Vector3D{{-1, 0.0173, -0.0311}},
    Vector3D{{-0.0219, -1, 0.0339}}, Vector3D{{-0.0331, 0.0193, -1}},
    Vector3D{{1, -0.3119, 0.1723}},  Vector3D{{0.2713, 1, 0.4127}},
    Vector3D{{-0.3571, 0.1931, 1}},  Vector3D{{-1, -0.2377, -0.4481}},
    Vector3D{{0.1847, -1, -0.3259}}, Vector3D{{0.4421, 0.2909, -1}}};

// The result of one segment-triangle test; `degenerate` makes the caller drop the whole direction,
// so it is returned whenever the parity count could come out wrong.
enum class Crossing { none, through, degenerate };

// How the segment from `start` (which is not on the triangle) to `end`
// (which is outside the triangle's box) meets the triangle.
Crossing crossing(const Point3D& start, const Point3D& end,
                  const OwnerTriangle3D& triangle) {
    const auto& [a, b, c] = triangle.vertices();
    const auto start_side = orient3d(a, b, c, start);
    const auto end_side = orient3d(a, b, c, end);
    // Both ends on the triangle's plane means the segment lies in that plane, where a crossing
    // cannot be counted.
    if (start_side == Sign::zero && end_side == Sign::zero) return Crossing::degenerate;
    // A segment meeting the plane only at an end meets it outside the triangle.
    if (start_side == end_side || start_side == Sign::zero || end_side == Sign::zero) {
        return Crossing::none;
    }
    // These are the signs of the tetrahedra built on the segment and each triangle edge. All of
    // one sign means the segment's line passes strictly inside the triangle; mixed positive and
    // negative means it passes outside.
    const std::array<Sign, 3> sides{orient3d(start, end, a, b),
                                    orient3d(start, end, b, c),
                                    orient3d(start, end, c, a)};
    bool positive = false;
    bool negative = false;
    bool zero = false;
    for (const auto side : sides) {
        positive = positive || side == Sign::positive;
        negative = negative || side == Sign::negative;
        zero = zero || side == Sign::zero;
    }
    // Example: signs (+, -, 0) give none, since the line misses the triangle even though it meets
    // one edge's line; (+, +, 0) give degenerate, a pass through an edge or vertex.
    if (positive && negative) return Crossing::none;
    return zero ? Crossing::degenerate : Crossing::through;
}

}  // namespace

BRepRayTracing::BRepRayTracing(const BRep& model) {
    for (const auto& block : model.blocks()) {
        // `operator[]` creates the entry, so a block with no boundary surfaces still gets one,
        // with no triangles and an empty tree.
        auto& boundary = blocks_[block.id()];
        for (const auto& surface : model.boundaries(block)) {
            const auto& mesh = surface.mesh();
            for (index_t polygon = 0; polygon < mesh.nb_polygons(); ++polygon) {
                const auto vertices = mesh.polygon_vertices(polygon);
                // This is a fan from vertex 0: a polygon v0..v4 gives (v0,v1,v2), (v0,v2,v3),
                // (v0,v3,v4), and a triangle gives itself once.
                for (std::size_t second = 1; second + 1 < vertices.size(); ++second) {
                    OwnerTriangle3D triangle{mesh.point(vertices[0]),
                                             mesh.point(vertices[second]),
                                             mesh.point(vertices[second + 1])};
                    // A collinear triangle has no plane, so orient3d against it would be zero for
                    // every point and make every direction degenerate.
                    if (are_collinear(triangle.vertex(0), triangle.vertex(1),
                                      triangle.vertex(2))) {
                        continue;
                    }
                    boundary.triangles.push_back(triangle);
                }
            }
        }
        std::vector<BoundingBox3D> boxes;
        boxes.reserve(boundary.triangles.size());
        for (const auto& triangle : boundary.triangles)
            boxes.push_back(triangle.bounding_box());
        // Tree element indices are positions in `triangles`, which the query relies on when it
        // indexes `triangles[triangle]`.
        boundary.tree = AABBTree3D{boxes};
    }
}

bool BRepRayTracing::is_point_inside_block(const Point3D& point,
                                           const Block3D& block) const {
    const auto found = blocks_.find(block.id());
    if (found == blocks_.end()) {
        throw OpenOstraPlatformException(
            "Model", "[BRepRayTracing::is_point_inside_block] No Block " +
                         block.id().string() + " in the model");
    }
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    const auto& triangles = found->second.triangles;
    const auto& tree = found->second.tree;
    const auto box = tree.bounding_box();
    // A point outside the box of all boundary triangles is outside, and so is any point for a
    // block with no triangles.
    if (box.empty() || !box.contains(point)) return false;
    // This is a zero-length segment at the point. A triangle touching it puts the point on the
    // boundary, which counts as inside, and passing this test keeps `start` off every triangle, as
    // `crossing` requires.
    const OwnerSegment3D at_point{point, point};
    for (const auto triangle : tree.containing_boxes(point)) {
        if (segment_triangle_intersection_detection(at_point, triangles[triangle]))
            return true;
    }
    // Long enough for the segment to leave the box from anywhere inside it.
    const double length = 2 * box.diagonal().length() + 1;
    for (const auto& direction : RAY_DIRECTIONS) {
        const Point3D end = point + direction * length;
        BoundingBox3D segment_box;
        segment_box.add_point(point);
        segment_box.add_point(end);
        index_t nb_crossings = 0;
        bool degenerate = false;
        // Only triangles whose boxes meet the segment's box are visited; after a degenerate hit
        // the rest are skipped because this direction will be discarded anyway.
        tree.compute_bbox_element_bbox_intersections(segment_box, [&](index_t triangle) {
            if (degenerate) return;
            switch (crossing(point, end, triangles[triangle])) {
                case Crossing::through:
                    ++nb_crossings;
                    break;
                case Crossing::degenerate:
                    degenerate = true;
                    break;
                case Crossing::none:
                    break;
            }
        });
        // Example: 3 crossings mean inside and 2 mean outside; a degenerate direction falls
        // through to the next of the twelve.
        if (!degenerate) return nb_crossings % 2 == 1;
    }
    // Reached only when all twelve directions gave a degenerate hit.
    throw OpenOstraPlatformException(
        "Model", "[BRepRayTracing::is_point_inside_block] Every ray from " +
                     point.string() + " touches an edge or a vertex of Block " +
                     block.id().string());
}

}  // namespace ostra
