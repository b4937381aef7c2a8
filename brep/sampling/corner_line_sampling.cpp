/*
 * Remeshes the corners and lines of the sampled model from the element model. sample_corners
 * leaves corner sampling to the library, then records which model corner vertex each element
 * corner vertex stands for. sample_lines runs one LineSampler per line. It first places a vertex
 * at each element line vertex and keeps a table from element vertex to line vertex. It then
 * records the pairs of line vertices that element edges join. Last, it walks the line between
 * tagged vertices and samples by the metric only the stretches whose two ends are not such a pair.
 * The walk stops only at tagged vertices, so line ends must be tagged beforehand.
 */
#include "brep/sampling/corner_line_sampling.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "brep/ostra_hybrid_brep_exception.h"
#include "brep/sampling/element_vertex_sampling.h"
#include "brep/sampling/line_inserter.h"
#include "brep/sampling/line_walk.h"
#include "platform/core/basic/progress_logger.h"
#include "platform/remeshing/sample_corners.h"
#include "platform/remeshing/sample_line_step.h"

namespace ostra::internal {
namespace {

// A stretch of a line between two tagged vertices: its first edge at its
// start vertex and its last edge at its far vertex.
using LinePart = std::pair<EdgeVertex, EdgeVertex>;

// Makes the covered pairs direction-free: (7, 3) and (3, 7) both give (3, 7).
std::pair<index_t, index_t> ordered_pair(index_t a, index_t b) {
    return {std::min(a, b), std::max(a, b)};
}

// Resamples one line of the sampled model along its element-model line.
class LineSampler {
public:
    LineSampler(HybridSamplingData<BRep>& data, const Line3D& line)
        : data_(data),
          model_(data.model().brep()),
          line_(line),
          element_line_(data.elements().brep.line(
              data.elements().component_mapping.mapping("Line").in_to_out(line.id()))),
          host_mapping_(data.elements().line_host_mappings.at(element_line_.id())) {}

    // The element vertices come first because their table turns each element edge (a, b) into the
    // pair of line vertices it joins. An element vertex left at NO_ID yields a pair that no
    // stretch can match.
    void sample() {
        const auto table = sample_element_vertices();
        const auto& element_mesh = element_line_.mesh();
        for (index_t edge = 0; edge < element_mesh.nb_edges(); ++edge) {
            const auto [a, b] = element_mesh.edge_vertices(edge);
            covered_pairs_.insert(ordered_pair(table[a], table[b]));
        }
        sample_parts();
    }

private:
    // Per element line vertex, the line mesh vertex standing for it (NO_ID
    // when none).
    std::vector<index_t> sample_element_vertices() {
        std::vector<index_t> table(element_line_.mesh().nb_vertices(), NO_ID);
        LineInserter inserter{model_, data_.modifier(), line_};
        // Each edge is its own first candidate. on_vertex fills the table both for vertices placed
        // now and for those an earlier sampler already mapped onto this line.
        internal::sample_element_vertices(
            data_, inserter, line_.component_id(),
            {element_line_.component_id(), element_line_.mesh(), host_mapping_},
            [](index_t edge) { return std::vector<index_t>{edge}; },
            [&table](index_t element_vertex, index_t vertex) {
                table[element_vertex] = vertex;
            });
        return table;
    }

    // Samples, by the metric, the stretches between tagged vertices that no
    // element edge covers.
    void sample_parts() {
        // The stretches are fixed before any insertion. The vertices placed here are tagged only
        // at the end, so they never split a stretch.
        const auto parts = uncovered_parts();
        LineInserter inserter{model_, data_.modifier(), line_};
        const std::lock_guard lock{data_.mutex()};
        for (const auto& [start, end] : parts) {
            // sample_line_step samples one stretch from its start edge-vertex to its far one. Its
            // points are inserted per hosting edge, each edge again being its own first candidate.
            insert_points_per_element(
                inserter, sample_line_step(data_, line_.id(), start, end),
                [](index_t edge) { return std::vector<index_t>{edge}; });
        }
        data_.tag_unique_vertices(inserter.new_unique_vertices());
    }

    // Each stretch is found once, starting from a tagged vertex along an edge not yet visited.
    // Edges inside a stretch stay unmarked, but no walk can start on them, since walks start only
    // at tagged vertices.
    std::vector<LinePart> uncovered_parts() const {
        const auto& mesh = line_.mesh();
        std::vector<bool> visited(mesh.nb_edges(), false);
        std::vector<LinePart> parts;
        for (index_t vertex = 0; vertex < mesh.nb_vertices(); ++vertex) {
            if (!is_tagged(vertex)) continue;
            for (const auto& start : mesh.edges_around_vertex(vertex)) {
                if (visited[start.edge]) continue;
                visited[start.edge] = true;
                const auto end = part_extremity(opposite_edge_vertex(start));
                // Marking the far edge keeps the stretch from being taken up
                // again from its other end.
                visited[end.edge] = true;
                // The stretch is kept only when no element edge joins its two end vertices; a
                // single edge between two tagged vertices goes through the same test.
                if (!covered_pairs_.contains(
                        ordered_pair(vertex, mesh.edge_vertex(end)))) {
                    parts.emplace_back(start, end);
                }
            }
        }
        return parts;
    }

    // Walks from `current` along the line to the first tagged vertex.
    EdgeVertex part_extremity(EdgeVertex current) const {
        // At an untagged vertex, the walk goes on along the first edge around it other than the
        // one it came by. It throws when that vertex has no other edge.
        const auto& mesh = line_.mesh();
        while (!is_tagged(mesh.edge_vertex(current))) {
            const auto around = mesh.edges_around_vertex(mesh.edge_vertex(current));
            const auto next = std::find_if(around.begin(), around.end(),
                                           [&current](const EdgeVertex& edge_vertex) {
                                               return edge_vertex.edge != current.edge;
                                           });
            if (next == around.end()) {
                throw OstraHybridBRepException(
                    1, "[LineSampler:part_extremity] Cannot find next vertex");
            }
            current = opposite_edge_vertex(*next);
        }
        return current;
    }

    // Tags are held per unique vertex, so a line vertex shared with a corner or another line
    // counts as tagged once any of them is tagged.
    bool is_tagged(index_t vertex) const {
        return data_.is_vertex_tagged(
            model_.unique_vertex({line_.component_id(), vertex}));
    }

    HybridSamplingData<BRep>& data_;
    const BRep& model_;
    const Line3D& line_;
    const Line3D& element_line_;
    const GenericMapping<index_t, index_t>& host_mapping_;
    // Unordered pairs of line vertices joined by an element edge. sample() fills it before
    // uncovered_parts reads it.
    absl::flat_hash_set<std::pair<index_t, index_t>> covered_pairs_;
};

}  // namespace

void sample_corners(HybridSamplingData<BRep>& data) {
    // The library samples and tags the corner vertices first. Mapping them here lets later
    // samplers find these vertices through vertices_to_insert instead of inserting new ones.
    ostra::sample_corners(data);
    const auto& model = data.model().brep();
    const auto& elements = data.elements();
    for (const auto& element_corner : elements.brep.corners()) {
        // Element corners without a vertex have nothing to map. Every other one maps its vertex 0,
        // with the "Corner" mapping read out_to_in, from element id to model id.
        if (element_corner.mesh().nb_vertices() == 0) continue;
        const auto& corner = model.corner(
            elements.component_mapping.mapping("Corner").out_to_in(element_corner.id()));
        data.unique_vertices_mapping().map(
            elements.brep.unique_vertex({element_corner.component_id(), 0}),
            model.unique_vertex({corner.component_id(), 0}));
    }
}

void sample_lines(HybridSamplingData<BRep>& data) {
    const auto& model = data.model().brep();
    ProgressLogger progress{1, "lines", model.nb_lines()};
    for (const auto& line : model.lines()) {
        LineSampler{data, line}.sample();
        progress.increment();
    }
}

}  // namespace ostra::internal
