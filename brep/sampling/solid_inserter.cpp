/*
 * Inserts points into one block's tetrahedra for the candidate search of point_insertion.h. For
 * each candidate, insert_in_tetrahedron tries a snap, checks that the point lies in the
 * tetrahedron, then tries split_edge_at, split_facet_at and finally a tetrahedron split, stopping
 * at the first that decides. Both feature splitters go through feature_split, which records the
 * unique vertex and turns the block's split record into the next candidates.
 */
#include "brep/sampling/solid_inserter.h"

#include "brep/sampling/split_record.h"
#include "platform/core/geometry/owner_tetrahedron.h"
#include "platform/core/geometry/point_segment_distance.h"
#include "platform/core/geometry/point_tetrahedron_distance.h"
#include "platform/core/geometry/point_triangle_distance.h"
#include "platform/modification/snapping_detection.h"
#include "platform/modification/split_validity.h"

namespace ostra::internal {
namespace {

// Points this close to a tetrahedron, an edge or a facet count as on it.
constexpr double ON_FEATURE_DISTANCE = 1e-6;

}  // namespace

// A dynamic_cast on a reference throws std::bad_cast for a non-tetrahedral mesh, so a constructed
// inserter always holds a TetrahedralSolid<3>.
SolidInserter::SolidInserter(const BRep& model, BRepGeometricModifier& modifier,
                             const Block3D& block)
    : model_(model),
      modifier_(modifier),
      block_(block),
      mesh_(dynamic_cast<const TetrahedralSolid<3>&>(block.mesh())) {}

PointInsertion SolidInserter::insert_point(const Point<3>& point,
                                           absl::Span<const index_t> candidates) {
    return insert_in_candidates(candidates, [&](index_t tetrahedron) {
        return insert_in_tetrahedron(point, tetrahedron);
    });
}

std::optional<CandidateInsertion> SolidInserter::insert_in_tetrahedron(
    const Point<3>& point, index_t tetrahedron) {
    // A candidate carried over from an earlier insertion may since have been
    // replaced by a split.
    if (!mesh_.is_polyhedron_active(tetrahedron)) return std::nullopt;
    if (const auto snapped = detail::snapping_detection<3>(mesh_, tetrahedron, point)) {
        const auto vertex = mesh_.polyhedron_vertex({tetrahedron, *snapped});
        new_unique_vertices_.push_back(
            model_.unique_vertex({block_.component_id(), vertex}));
        // A snap changes no tetrahedron, so that tetrahedron alone is the next candidate.
        return CandidateInsertion{vertex, {tetrahedron}};
    }
    const auto vertices = mesh_.polyhedron_vertices(tetrahedron);
    const OwnerTetrahedron shape{mesh_.point(vertices[0]), mesh_.point(vertices[1]),
                                 mesh_.point(vertices[2]), mesh_.point(vertices[3])};
    // A point farther than 1e-6 from this tetrahedron is left for another candidate, and the mesh
    // is untouched.
    if (point_tetrahedron_distance(point, shape).distance > ON_FEATURE_DISTANCE) {
        return std::nullopt;
    }
    // Edges come first because a point on an edge also lies within 1e-6 of both facets sharing it.
    // If neither splitter returns anything, the tetrahedron itself is split.
    for (const auto& split_at :
         {&SolidInserter::split_edge_at, &SolidInserter::split_facet_at}) {
        // The splitters return nothing rather than a result that is neither failed nor inserted,
        // so this branch always ends the attempt in this tetrahedron.
        if (auto split = (this->*split_at)(point, tetrahedron)) {
            if (split->failed) return std::nullopt;
            return split->inserted;
        }
    }
    if (!is_split_tetrahedron_valid(mesh_, tetrahedron, point)) return std::nullopt;
    const auto split = modifier_.split_tetrahedron(block_, tetrahedron, point);
    new_unique_vertices_.push_back(split.unique_vertex);
    const auto* record = first_split_record(split, block_.id());
    // A split with no record for the block gives no vertex at the point, though its unique vertex
    // is already recorded.
    if (record == nullptr) return std::nullopt;
    return split_insertion(*record);
}

// Nothing when the point lies on no edge, or when every edge it lies on was
// split without a record for the block.
std::optional<SolidInserter::FeatureSplit> SolidInserter::split_edge_at(
    const Point<3>& point, index_t tetrahedron) {
    const auto facets = mesh_.polyhedron_facets_vertices(tetrahedron);
    for (local_index_t f = 0; f < facets.size(); ++f) {
        // Taking a facet's vertices cyclically gives its three edges: for example, facet
        // (v0,v1,v2) gives v0-v1, v1-v2 and v2-v0.
        for (local_index_t e = 0; e < 3; ++e) {
            const auto from = facets[f][e];
            const auto to = facets[f][(e + 1) % 3];
            // Each edge lies on two facets: take it once.
            if (from > to) continue;
            const OwnerSegment<3> segment{mesh_.point(from), mesh_.point(to)};
            if (point_segment_distance(point, segment).distance > ON_FEATURE_DISTANCE)
                continue;
            const PolyhedronFacetEdge edge{{tetrahedron, f}, e};
            // An invalid split on an edge the point lies on fails the whole attempt; no other edge
            // or facet is tried.
            if (!is_split_edge_valid(model_, block_, edge, point))
                return FeatureSplit{{}, true};
            auto split = feature_split(modifier_.split_edge(block_, edge, point));
            // An empty record lets the next edge the point lies on be tried.
            if (split.failed || split.inserted) return split;
        }
    }
    return std::nullopt;
}

// As split_edge_at, for the facets.
std::optional<SolidInserter::FeatureSplit> SolidInserter::split_facet_at(
    const Point<3>& point, index_t tetrahedron) {
    const auto facets = mesh_.polyhedron_facets_vertices(tetrahedron);
    for (local_index_t f = 0; f < facets.size(); ++f) {
        const OwnerTriangle<3> triangle{mesh_.point(facets[f][0]),
                                        mesh_.point(facets[f][1]),
                                        mesh_.point(facets[f][2])};
        if (point_triangle_distance(point, triangle).distance > ON_FEATURE_DISTANCE)
            continue;
        const PolyhedronFacet facet{tetrahedron, f};
        // As with edges, an invalid facet split ends the attempt without reaching the tetrahedron
        // split.
        if (!is_split_facet_valid(model_, block_, facet, point))
            return FeatureSplit{{}, true};
        auto split = feature_split(modifier_.split_facet(block_, facet, point));
        if (split.failed || split.inserted) return split;
    }
    return std::nullopt;
}

// A split that left the block no record at all failed; one that left it an
// empty record lets the next feature be tried.
template <typename Info>
SolidInserter::FeatureSplit SolidInserter::feature_split(const Info& split) {
    // Recorded before the result is read, so even a failed or empty split keeps its unique vertex
    // in new_unique_vertices_.
    new_unique_vertices_.push_back(split.unique_vertex);
    const auto records = split.component_records.find(block_.id());
    if (records == split.component_records.end()) return {{}, true};
    if (records->second.empty()) return {};
    return {split_insertion(records->second.front()), false};
}

}  // namespace ostra::internal
