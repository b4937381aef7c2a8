/*
 * Relaxes a vertex vector attribute by one pass: each listed vertex's neighbours, found through
 * the edges of its polyhedra, are averaged with inverse-distance weights and blended with the
 * vertex's own value. All new values are gathered before any is written, so the order of the list
 * does not change the result.
 */
#include "frame_field/smooth_vertex_vectors.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <vector>

namespace ostra {
namespace {

// Neighbours nearer than this would get a weight near infinity; they are skipped.
constexpr double MIN_NEIGHBOR_DISTANCE = 1e-6;

// In order of first appearance around the vertex's polyhedra.
absl::InlinedVector<index_t, 20> vertices_around_vertex(const SolidMesh<3>& mesh,
                                                        index_t vertex) {
    absl::InlinedVector<index_t, 20> neighbors;
    for (const auto& corner : mesh.polyhedra_around_vertex(vertex)) {
        for (const auto& edge : mesh.polyhedron_edges_vertices(corner.polyhedron)) {
            if (edge[0] != vertex && edge[1] != vertex) continue;
            const auto other = edge[0] == vertex ? edge[1] : edge[0];
            // An edge at the vertex shows up in every polyhedron around it; this check keeps each
            // neighbour once.
            if (std::find(neighbors.begin(), neighbors.end(), other) == neighbors.end()) {
                neighbors.push_back(other);
            }
        }
    }
    return neighbors;
}

Vector<3> relaxed_value(const SolidMesh<3>& mesh,
                        const VariableAttribute<Vector<3>>& attribute, double blend,
                        index_t vertex) {
    const auto& point = mesh.point(vertex);
    Vector<3> sum;
    double weights = 0;
    for (const auto neighbor : vertices_around_vertex(mesh, vertex)) {
        const auto distance = Vector<3>{point, mesh.point(neighbor)}.length();
        if (distance < MIN_NEIGHBOR_DISTANCE) continue;
        // Example: blend 0.5, neighbours at distances 1 and 2 with values u and v: sum = 0.5u +
        // 0.25v, weights = 1.5, so the result is 0.5·value + u/3 + v/6.
        sum = sum + attribute.value(neighbor) * (blend / distance);
        weights += 1. / distance;
    }
    const auto& value = attribute.value(vertex);
    if (weights == 0) return value;
    return value * (1. - blend) + sum * (1. / weights);
}

}  // namespace

void smooth_vertex_vectors(const SolidMesh<3>& mesh,
                           VariableAttribute<Vector<3>>& attribute, double blend,
                           absl::Span<const index_t> vertices) {
    std::vector<Vector<3>> values;
    values.reserve(vertices.size());
    for (const auto vertex : vertices) {
        values.push_back(relaxed_value(mesh, attribute, blend, vertex));
    }
    for (size_t i = 0; i < vertices.size(); ++i)
        attribute.set_value(vertices[i], values[i]);
}

}  // namespace ostra
