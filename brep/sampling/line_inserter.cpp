/*
 * Inserts points into one line's edges for the candidate search of point_insertion.h. insert_point
 * hands each candidate edge to insert_in_edge, which either snaps the point to an existing edge
 * vertex or splits the edge through the modifier. Either way it records a unique vertex in
 * new_unique_vertices_.
 */
#include "brep/sampling/line_inserter.h"

#include "brep/sampling/split_record.h"
#include "platform/modification/snapping_detection.h"
#include "platform/modification/split_validity.h"

namespace ostra::internal {

LineInserter::LineInserter(const BRep& model, BRepGeometricModifier& modifier,
                           const Line3D& line)
    : model_(model), modifier_(modifier), line_(line) {}

PointInsertion LineInserter::insert_point(const Point<3>& point,
                                          absl::Span<const index_t> candidates) {
    return insert_in_candidates(
        candidates, [&](index_t edge) { return insert_in_edge(point, edge); });
}

std::optional<CandidateInsertion> LineInserter::insert_in_edge(const Point<3>& point,
                                                               index_t edge) {
    const auto& mesh = line_.mesh();
    if (const auto snapped = detail::snapping_detection<3>(mesh, edge, point)) {
        const auto vertex = mesh.edge_vertex({edge, *snapped});
        new_unique_vertices_.push_back(
            model_.unique_vertex({line_.component_id(), vertex}));
        // A snap changes no edge, so the edge itself is the only follow-on candidate.
        return CandidateInsertion{vertex, {edge}};
    }
    if (!is_split_edge_valid(model_, line_, edge, point)) return std::nullopt;
    const auto split = modifier_.split_edge(line_, edge, point);
    new_unique_vertices_.push_back(split.unique_vertex);
    // A split with no record for this line yields no vertex, yet its unique vertex stays recorded
    // above.
    const auto* record = first_split_record(split, line_.id());
    if (record == nullptr) return std::nullopt;
    const auto vertex = record->vertex;
    CandidateInsertion inserted{vertex, {}};
    // The split replaced the edge, so the next point searches the edges now around the new vertex.
    for (const auto& around : line_.mesh().edges_around_vertex(vertex)) {
        inserted.elements.push_back(around.edge);
    }
    return inserted;
}

}  // namespace ostra::internal
