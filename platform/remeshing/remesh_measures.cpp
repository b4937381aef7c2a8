/*
 * Computes summary figures for a remeshed model: edge lengths relative to a target over every
 * line, surface and block mesh, element counts, and tetrahedron quality, volume and orientation.
 * EdgeLengths measures each edge once per pair of unique vertices, so an edge shared by components
 * or elements counts a single time. measure_remesh writes the counts straight into edges.measures,
 * and finish() then completes the edge statistics and returns the whole struct.
 */
#include "platform/remeshing/remesh_measures.h"

#include <algorithm>
#include <limits>

#include "absl/container/flat_hash_set.h"
#include "platform/core/geometry/orientation_predicates.h"
#include "platform/remeshing/element_quality.h"

namespace ostra {
namespace {

// Bounds on length / target for an edge to count as in range, both inclusive.
constexpr double SHORTEST_IN_RANGE = 0.7;
constexpr double LONGEST_IN_RANGE = 1.4;

// The edges of the component meshes, each pair of unique vertices once.
class EdgeLengths {
public:
    EdgeLengths(const BRep& model, double target) : model_(model), target_(target) {}

    template <typename Component>
    void add(const Component& component, index_t vertex0, index_t vertex1) {
        // Ordering the pair as first <= second gives one key for an edge, whichever direction or
        // component it is reached from.
        auto first = model_.unique_vertex({component.component_id(), vertex0});
        auto second = model_.unique_vertex({component.component_id(), vertex1});
        if (first > second) std::swap(first, second);
        // A repeated edge returns here, so it changes neither min, max nor the in-range count.
        if (!seen_.insert({first, second}).second) return;
        // For example, with target 2 an edge of length 1.6 gives ratio 0.8, which lies inside
        // [0.7, 1.4].
        const double ratio =
            Vector<3>{component.mesh().point(vertex0), component.mesh().point(vertex1)}
                .length() /
            target_;
        measures.min_edge_ratio = std::min(measures.min_edge_ratio, ratio);
        measures.max_edge_ratio = std::max(measures.max_edge_ratio, ratio);
        in_range_ += ratio >= SHORTEST_IN_RANGE && ratio <= LONGEST_IN_RANGE ? 1 : 0;
    }

    RemeshMeasures finish() {
        measures.nb_edges = static_cast<index_t>(seen_.size());
        measures.edge_share_in_range =
            seen_.empty()
                ? 0.
                : static_cast<double>(in_range_) / static_cast<double>(seen_.size());
        // With no edges, min_edge_ratio would keep the largest double it starts from, so it is
        // reported as 0. max_edge_ratio keeps its default of 0.
        if (seen_.empty()) measures.min_edge_ratio = 0.;
        return measures;
    }

    // min starts at the largest double so that the first edge's ratio replaces it. The other
    // fields keep their defaults until measure_remesh fills them.
    RemeshMeasures measures{.min_edge_ratio = std::numeric_limits<double>::max()};

private:
    const BRep& model_;
    double target_;
    absl::flat_hash_set<std::pair<index_t, index_t>> seen_;
    index_t in_range_{0};
};

}  // namespace

RemeshMeasures measure_remesh(const BRep& model, double target_length) {
    EdgeLengths edges{model, target_length};
    auto& measures = edges.measures;
    for (const auto& line : model.lines()) {
        const auto& mesh = line.mesh();
        // nb_line_edges counts every mesh edge, repeats included, unlike nb_edges, which counts
        // unique vertex pairs.
        measures.nb_line_edges += mesh.nb_edges();
        for (index_t e = 0; e < mesh.nb_edges(); ++e) {
            const auto vertices = mesh.edge_vertices(e);
            edges.add(line, vertices[0], vertices[1]);
        }
    }
    for (const auto& surface : model.surfaces()) {
        const auto& mesh = surface.mesh();
        measures.nb_surface_triangles += mesh.nb_polygons();
        for (index_t p = 0; p < mesh.nb_polygons(); ++p) {
            for (local_index_t e = 0; e < mesh.nb_polygon_edges(p); ++e) {
                const auto vertices = mesh.polygon_edge_vertices({p, e});
                edges.add(surface, vertices[0], vertices[1]);
            }
        }
    }
    double quality_sum = 0;
    // Starts at 1 and only decreases as tetrahedra are measured. With no tetrahedra it is reset to
    // 0 below.
    measures.min_quality = 1.;
    for (const auto& block : model.blocks()) {
        const auto& mesh = block.mesh();
        measures.nb_tetrahedra += mesh.nb_polyhedra();
        for (index_t t = 0; t < mesh.nb_polyhedra(); ++t) {
            for (const auto& edge : mesh.polyhedron_edges_vertices(t)) {
                edges.add(block, edge[0], edge[1]);
            }
            const auto v = mesh.polyhedron_vertices(t);
            // Reads only the first four vertices, so the block meshes are taken as tetrahedra.
            const OwnerTetrahedron shape{mesh.point(v[0]), mesh.point(v[1]),
                                         mesh.point(v[2]), mesh.point(v[3])};
            const double quality = tetrahedron_quality(shape);
            measures.min_quality = std::min(measures.min_quality, quality);
            quality_sum += quality;
            // A sum of signed volumes, not absolute ones.
            measures.volume += shape.signed_volume();
            // The exact test counts degenerate (zero) orientations as inverted too.
            if (orient3d(shape.vertex(0), shape.vertex(1), shape.vertex(2),
                         shape.vertex(3)) != Sign::positive) {
                ++measures.nb_inverted;
            }
        }
    }
    measures.nb_unique_vertices = model.nb_unique_vertices();
    measures.mean_quality =
        measures.nb_tetrahedra == 0
            ? 0.
            : quality_sum / static_cast<double>(measures.nb_tetrahedra);
    if (measures.nb_tetrahedra == 0) measures.min_quality = 0.;
    // finish() fills nb_edges, the in-range share and the empty-case minimum, then returns a copy
    // that includes the counts written above.
    return edges.finish();
}

}  // namespace ostra
