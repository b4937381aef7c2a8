/*
 * Traces short field lines through a frame field, spaced greedily. For each axis, every vertex
 * still far from the boundary and from earlier lines seeds one trace in each direction. A step
 * moves along the current frame direction, then takes the nearest solid vertex's frame and carries
 * the axis and sign over through the frame matching. Accepted traces become polyline edges and
 * lower a per-vertex, per-axis coverage (the distance to the nearest traced point), which later
 * seeds and later steps both consult.
 */
#include "frame_field/field_lines.h"

#include <array>
#include <limits>

#include "platform/core/basic/logger.h"
#include "platform/core/geometry/frame_transform.h"
#include "platform/core/geometry/nn_search.h"
#include "platform/core/mesh/edged_curve_builder.h"

namespace ostra {
namespace {

// Every kept trace has exactly this many steps, so add_line links nb_steps + 1 points by nb_steps
// edges.
constexpr index_t nb_steps = 10;
// Coverage below this: the vertex is on the boundary or on a traced line.
constexpr double covered = 1e-6;

struct TracePoint {
    Point<3> position;
    index_t vertex;
    local_index_t axis;
    int sign;
};

double mean_edge_length(const TetrahedralSolid<3>& solid) {
    if (solid.nb_polyhedra() == 0) return 0;
    double sum = 0;
    for (index_t t = 0; t < solid.nb_polyhedra(); ++t) {
        for (const auto& [a, b] : solid.polyhedron_edges_vertices(t)) {
            sum += Vector<3>{solid.point(a), solid.point(b)}.length();
        }
    }
    // Averages over tetrahedron–edge incidences, so an edge shared by several tetrahedra counts
    // once per tetrahedron, hence six per tetrahedron; an empty solid gives zero, making step and
    // radius zero.
    return sum / (6. * solid.nb_polyhedra());
}

}  // namespace

class FieldLines::Impl {
public:
    explicit Impl(const FrameField& field)
        : field_(field),
          solid_(field.solid()),
          search_(solid_.points()),
          coverage_(solid_.nb_vertices(), uncovered()),
          step_(0.5 * mean_edge_length(solid_)),
          radius_(2. * mean_edge_length(solid_)) {
        for (index_t t = 0; t < solid_.nb_polyhedra(); ++t) {
            for (local_index_t f = 0; f < 4; ++f) {
                if (!solid_.is_polyhedron_facet_on_border({t, f})) continue;
                // Boundary vertices start with zero coverage on all three axes, so they never seed
                // a line and any step landing on them ends its trace.
                for (const auto v : solid_.polyhedron_facet_vertices({t, f})) coverage_[v] = {};
            }
        }
    }

    std::unique_ptr<EdgedCurve<3>> compute_lines() {
        Logger::trace("[FieldLines] Computing field lines");
        auto curve = EdgedCurve<3>::create();
        auto builder = EdgedCurveBuilder<3>::create(*curve);
        for (local_index_t axis = 0; axis < 3; ++axis) {
            for (index_t seed = 0; seed < solid_.nb_vertices(); ++seed) {
                // A vertex seeds an axis only while no traced point along that axis lies within
                // the radius of it.
                if (coverage_[seed][axis] < radius_) continue;
                for (const int sign : {-1, 1}) {
                    if (auto trace = traced(seed, axis, sign)) add_line(*trace, *curve, *builder);
                }
            }
        }
        return curve;
    }

private:
    static std::array<double, 3> uncovered() {
        const double largest = std::numeric_limits<double>::max();
        return {largest, largest, largest};
    }

    std::optional<std::vector<TracePoint>> traced(index_t seed, local_index_t axis,
                                                  int sign) const {
        std::vector<TracePoint> trace{{solid_.point(seed), seed, axis, sign}};
        for (index_t step = 0; step < nb_steps; ++step) {
            // One blocked step discards the whole trace; a line is never kept shortened.
            if (!step_trace(trace)) return std::nullopt;
        }
        return trace;
    }

    bool step_trace(std::vector<TracePoint>& trace) const {
        const auto last = trace.back();
        const auto& direction = field_.frame(last.vertex).direction(last.axis);
        const auto next = last.position + direction * (last.sign * step_);
        const auto nearest = search_.closest_neighbor(next);
        // The nearest vertex's frame may number or orient its axes differently, so the walked axis
        // is re-identified there instead of reusing the index.
        const FrameTransform<3> matching{field_.frame(last.vertex), field_.frame(nearest)};
        const auto axis = matching.direction(last.axis);
        if (coverage_[nearest][axis] < covered) return false;
        // The sign of the pairing of the matched axis: flipped axes reverse
        // the walk's sign.
        trace.push_back({next, nearest, axis, last.sign * matching.orientation(axis)});
        return true;
    }

    void add_line(const std::vector<TracePoint>& trace, const EdgedCurve<3>& curve,
                  EdgedCurveBuilder<3>& builder) {
        // Points of earlier lines offset the new indices, so the edges link only this trace's
        // consecutive points.
        const auto base = curve.nb_vertices();
        for (const auto& point : trace) {
            builder.create_point(point.position);
            // Coverage is lowered only once a trace is accepted, so a trace never blocks itself
            // while stepping.
            cover(point);
        }
        for (index_t i = 0; i < nb_steps; ++i) builder.create_edge(base + i, base + i + 1);
    }

    // Lowers the coverage along the point's axis of the vertices within the
    // spacing radius, flooding from the point's vertex through tetrahedra.
    void cover(const TracePoint& point) {
        std::vector<index_t> stack{point.vertex};
        while (!stack.empty()) {
            const auto vertex = stack.back();
            stack.pop_back();
            const double distance = Vector<3>{solid_.point(vertex), point.position}.length();
            // A vertex is updated only when the distance strictly lowers its coverage, so the
            // flood stops at vertices already as close to another point and ends.
            if (distance > radius_ || !(distance < coverage_[vertex][point.axis])) continue;
            coverage_[vertex][point.axis] = distance;
            for (const auto& around : solid_.polyhedra_around_vertex(vertex)) {
                for (const auto other : solid_.polyhedron_vertices(around.polyhedron)) {
                    if (other != vertex) stack.push_back(other);
                }
            }
        }
    }

    const FrameField& field_;
    const TetrahedralSolid<3>& solid_;
    NNSearch<3> search_;
    std::vector<std::array<double, 3>> coverage_;
    double step_;
    double radius_;
};

FieldLines::FieldLines(const FrameField& field) : impl_(std::make_unique<Impl>(field)) {}
FieldLines::~FieldLines() = default;

std::unique_ptr<EdgedCurve<3>> FieldLines::compute_lines() { return impl_->compute_lines(); }

}  // namespace ostra
