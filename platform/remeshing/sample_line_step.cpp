/*
 * Places sample points along a run of line edges. walk_stretch follows active edges from a start
 * edge-vertex to an end one, and metric_length measures each edge in target lengths.
 * sample_line_step then places cut points at equal metric spacing along the accumulated lengths.
 */
#include "platform/remeshing/sample_line_step.h"

#include <cmath>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/open_ostra_exception.h"

namespace ostra::internal {
namespace {

[[noreturn]] void throw_error(const std::string& message) {
    throw OpenOstraPlatformException("Remeshing",
                                     absl::StrCat("[sample_line_step] ", message));
}

// An edge of the stretch, walked from `from` to `to`.
struct StretchEdge {
    index_t edge;
    Point<3> from;
    Point<3> to;
};

std::vector<StretchEdge> walk_stretch(const SamplingData<BRep>& data, const Line3D& line,
                                      const EdgeVertex& start, const EdgeVertex& end) {
    const auto& mesh = line.mesh();
    // Turns an edge entered at at_start into a segment from that vertex to the edge's other end (1
    // - vertex_id).
    const auto stretch_edge = [&mesh](const EdgeVertex& at_start) {
        const EdgeVertex far{at_start.edge,
                             static_cast<local_index_t>(1 - at_start.vertex_id)};
        return StretchEdge{at_start.edge, mesh.point(mesh.edge_vertex(at_start)),
                           mesh.point(mesh.edge_vertex(far))};
    };
    std::vector<StretchEdge> stretch{stretch_edge(start)};
    // current is the far end of the latest edge. The walk stops when it equals end, which names
    // the last edge at its far vertex.
    EdgeVertex current{start.edge, static_cast<local_index_t>(1 - start.vertex_id)};
    while (current != end) {
        // More stretch edges than mesh edges means edges were revisited, so the walk is stopped.
        if (stretch.size() > mesh.nb_edges())
            throw_error("The walk does not reach its end");
        std::optional<EdgeVertex> next;
        // Takes the first active edge other than the current one at this vertex; which edge that
        // is follows the order of edges_around_vertex.
        for (const auto& around : mesh.edges_around_vertex(mesh.edge_vertex(current))) {
            if (around.edge != current.edge &&
                data.modifier().is_edge_active(line, around.edge)) {
                next = around;
                break;
            }
        }
        if (!next) throw_error("The walk meets a free end before its end");
        stretch.push_back(stretch_edge(*next));
        current = {next->edge, static_cast<local_index_t>(1 - next->vertex_id)};
    }
    return stretch;
}

// Length of the segment in target lengths (Simpson's rule on the inverse
// target length).
double metric_length(const Metric<3>& metric, const StretchEdge& edge) {
    const Vector<3> along{edge.from, edge.to};
    const double length = along.length();
    // A zero-length edge adds nothing, and returning here avoids normalizing a zero vector.
    if (length == 0.) return 0.;
    const auto direction = along.normalize();
    const auto middle = (edge.from + edge.to) * 0.5;
    // Simpson weights 1, 4, 1 over 6 at the start, middle and end. For example, target lengths 1,
    // 2 and 4 give (1 + 2 + 0.25) / 6 ≈ 0.54 per unit length.
    const double inverse =
        (1. / metric.length(edge.from, direction) +
         4. / metric.length(middle, direction) + 1. / metric.length(edge.to, direction)) /
        6.;
    return length * inverse;
}

}  // namespace

LineRemesherOutput<3> sample_line_step(SamplingData<BRep>& data, const uuid& line,
                                       const EdgeVertex& start, const EdgeVertex& end) {
    const auto stretch = walk_stretch(data, data.model().brep().line(line), start, end);
    std::vector<double> lengths;
    double total = 0;
    for (const auto& edge : stretch) {
        lengths.push_back(metric_length(data.metric(), edge));
        total += lengths.back();
    }
    // Uses at least one piece. For example, a total of 3.4 gives 3 pieces of step ≈ 1.13, with
    // cuts at ≈ 1.13 and ≈ 2.27.
    const auto nb_pieces = static_cast<index_t>(std::max(1., std::round(total)));
    const double step = total / nb_pieces;
    LineRemesherOutput<3> output;
    std::size_t edge = 0;
    double before = 0;
    for (index_t cut = 1; cut < nb_pieces; ++cut) {
        const double target = step * cut;
        // Moves to the edge holding the cut, with before as the metric length of the edges ahead
        // of it. It never goes past the last edge.
        while (edge + 1 < stretch.size() && before + lengths[edge] < target) {
            before += lengths[edge++];
        }
        // The position within the edge is its share of the edge's metric length. It is clamped
        // against rounding and set to 0 on a zero-length edge.
        const double ratio = lengths[edge] > 0.
                                 ? std::clamp((target - before) / lengths[edge], 0., 1.)
                                 : 0.;
        const auto& piece = stretch[edge];
        // Cut points are grouped by edge index, in order along the stretch.
        output[piece.edge].push_back(piece.from + (piece.to - piece.from) * ratio);
    }
    return output;
}

}  // namespace ostra::internal
