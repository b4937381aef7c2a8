/*
 * Places one point into one surface's triangle mesh through the model's modifier. It keeps, in
 * insertion order, the unique vertex of each vertex it snapped to or created. insert_point hands
 * each candidate triangle to insert_in_triangle through insert_in_candidates, and throws when no
 * vertex results. insert_in_triangle snaps to a vertex, else splits a near edge, else splits the
 * triangle.
 */
#include "brep/sampling/surface_inserter.h"

#include "brep/sampling/split_record.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/modification/snapping_detection.h"
#include "platform/modification/split_validity.h"
#include "platform/remeshing/remeshing_surface_exception.h"

namespace ostra::internal {
namespace {

// Points this close to an edge are put on it: splitting the triangle there
// would leave a sliver.
constexpr double ON_EDGE_DISTANCE = 1e-6;

}  // namespace

SurfaceInserter::SurfaceInserter(const BRep& model, BRepGeometricModifier& modifier,
                                 const Surface3D& surface)
    : model_(model),
      modifier_(modifier),
      surface_(surface),
      mesh_(dynamic_cast<const TriangulatedSurface<3>&>(surface.mesh())) {}

PointInsertion SurfaceInserter::insert_point(const Point<3>& point,
                                             absl::Span<const index_t> candidates) {
    auto inserted = insert_in_candidates(candidates, [&](index_t triangle) {
        return insert_in_triangle(point, triangle);
    });
    if (inserted.vertex == NO_ID) {
        throw RemeshingSurfaceException(
            point, 1, "[SurfaceInserter::insert_point] Failed to insert point");
    }
    return inserted;
}

std::optional<CandidateInsertion> SurfaceInserter::insert_in_triangle(
    const Point<3>& point, index_t triangle) {
    // A snapped point reuses a vertex and changes no triangle, so the triangle itself is the only
    // element around it.
    if (const auto snapped = detail::snapping_detection<3>(mesh_, triangle, point)) {
        const auto vertex = mesh_.polygon_vertex({triangle, *snapped});
        new_unique_vertices_.push_back(
            model_.unique_vertex({surface_.component_id(), vertex}));
        return CandidateInsertion{vertex, {triangle}};
    }
    for (local_index_t e = 0; e < 3; ++e) {
        const PolygonEdge edge{triangle, e};
        const auto [from, to] = mesh_.polygon_edge_vertices(edge);
        const OwnerSegment<3> segment{mesh_.point(from), mesh_.point(to)};
        // For example, a point 1e-7 from an edge whose split is valid splits that edge rather than
        // the triangle, when the split leaves a record. A point 1e-5 from the edge passes it over.
        if (point_segment_distance(point, segment).distance > ON_EDGE_DISTANCE ||
            !is_split_edge_valid(model_, surface_, edge, point)) {
            continue;
        }
        if (auto inserted = insert_in_edge(point, edge)) return inserted;
    }
    // Reached only when no edge took the point.
    if (!is_split_triangle_valid(model_, surface_, triangle, point)) return std::nullopt;
    const auto split = modifier_.split_triangle(surface_, triangle, point);
    new_unique_vertices_.push_back(split.unique_vertex);
    // The first record for this surface gives the new vertex and the triangles around it. Without
    // one, the candidate counts as refused, though the split is already done.
    const auto* record = first_split_record(split, surface_.id());
    if (record == nullptr) return std::nullopt;
    return split_insertion(*record);
}

// Nothing when the split left no record for the surface: the caller goes on
// with the next edge (the split stays done).
std::optional<CandidateInsertion> SurfaceInserter::insert_in_edge(
    const Point<3>& point, const PolygonEdge& edge) {
    const auto split = modifier_.split_edge(surface_, edge, point);
    new_unique_vertices_.push_back(split.unique_vertex);
    const auto* record = first_split_record(split, surface_.id());
    if (record == nullptr) return std::nullopt;
    return split_insertion(*record);
}

}  // namespace ostra::internal
