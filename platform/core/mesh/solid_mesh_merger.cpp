/*
 * Welds the borrowed solids into one HybridSolid and records, for each output element, the input
 * elements it came from. merge flattens every input vertex into one point list with a parallel
 * list of (mesh, vertex) origins, then asks NNSearch for the colocation mapping and creates one
 * output point per unique point. It then inverts the mapping into a compressed table (starts plus
 * origins) and rebuilds every polyhedron on the merged indices. Each merge overwrites the origin
 * tables that polyhedron_origins and vertex_origins read, so before any merge both reject every
 * index.
 */
#include "platform/core/mesh/solid_mesh_merger.h"

#include <absl/container/inlined_vector.h>

#include <string>

#include "platform/core/geometry/nn_search.h"
#include "platform/core/mesh/hybrid_solid_builder.h"
#include "platform/core/mesh/mesh_exception.h"

namespace ostra {
namespace {

// Throws a mesh exception naming the caller and the index when index is not below size; with size
// 0 every index is rejected.
void check_index(index_t index, std::size_t size, const char* caller) {
    if (index >= size) {
        detail::throw_mesh_exception("[SolidMeshMerger::" + std::string{caller} +
                                     "] No index " + std::to_string(index) +
                                     " in the merged mesh");
    }
}

}  // namespace

SolidMeshMerger<3>::SolidMeshMerger(
    std::vector<std::reference_wrapper<const SolidMesh<3>>> meshes)
    : meshes_(std::move(meshes)) {}

std::unique_ptr<HybridSolid<3>> SolidMeshMerger<3>::merge(const Frame<3>& tolerance) {
    std::vector<Point<3>> points;
    std::vector<VertexOrigin> inputs;
    // The flattened index of (mesh, vertex) is the vertex count of all earlier meshes plus vertex;
    // the polyhedron loop below rebuilds the same index through first_input_vertex.
    for (index_t mesh = 0; mesh < meshes_.size(); ++mesh) {
        const auto& solid = meshes_[mesh].get();
        for (index_t vertex = 0; vertex < solid.nb_vertices(); ++vertex) {
            points.push_back(solid.point(vertex));
            inputs.push_back({mesh, vertex});
        }
    }
    // colocated_mapping gives the merged vertex of each flattened input index, and unique_points
    // gives the merged points in merged order.
    const auto colocation =
        NNSearch<3>{std::move(points)}.colocated_index_mapping(tolerance);
    const auto& merged_vertex = colocation.colocated_mapping;

    auto merged = HybridSolid<3>::create();
    auto builder = HybridSolidBuilder<3>::create(*merged);
    // Points are created in unique_points order, so builder vertex k is merged vertex k.
    for (const auto& point : colocation.unique_points) builder->create_point(point);

    const auto nb_merged = static_cast<index_t>(colocation.unique_points.size());
    // Counting sort. After the counting loop, entry v + 1 holds the number of inputs welded into
    // v, and the prefix sum turns the entries into starts; merged_vertex {0, 1, 0} gives counts
    // {0, 2, 1}, then starts {0, 2, 3}.
    vertex_origin_starts_.assign(nb_merged + 1, 0);
    for (const auto vertex : merged_vertex) ++vertex_origin_starts_[vertex + 1];
    for (index_t vertex = 0; vertex < nb_merged; ++vertex) {
        vertex_origin_starts_[vertex + 1] += vertex_origin_starts_[vertex];
    }
    vertex_origins_.resize(inputs.size());
    // next holds the write position of each merged vertex; inputs are scanned in increasing order,
    // so each group ends up in input order. In the example the origins become {input 0, input 2,
    // input 1}.
    auto next = vertex_origin_starts_;
    for (std::size_t input = 0; input < inputs.size(); ++input) {
        vertex_origins_[next[merged_vertex[input]]++] = inputs[input];
    }

    // The vertex tables are fully reassigned above; this table must be emptied before it is
    // refilled.
    polyhedron_origins_.clear();
    index_t first_input_vertex = 0;
    absl::InlinedVector<index_t, 8> vertices;
    for (index_t mesh = 0; mesh < meshes_.size(); ++mesh) {
        const auto& solid = meshes_[mesh].get();
        for (index_t polyhedron = 0; polyhedron < solid.nb_polyhedra(); ++polyhedron) {
            vertices.clear();
            for (const auto vertex : solid.polyhedron_vertices(polyhedron)) {
                // first_input_vertex is the offset of this mesh's vertices in the flattened order.
                vertices.push_back(merged_vertex[first_input_vertex + vertex]);
            }
            builder->create_polyhedron(solid.polyhedron_type(polyhedron), vertices);
            polyhedron_origins_.push_back({mesh, polyhedron});
        }
        // Advanced for every mesh, even one without polyhedra, so that the offset stays aligned
        // with the flattening loop.
        first_input_vertex += solid.nb_vertices();
    }
    builder->compute_polyhedron_adjacencies();
    return merged;
}

absl::Span<const SolidMeshMerger<3>::PolyhedronOrigin>
SolidMeshMerger<3>::polyhedron_origins(index_t polyhedron) const {
    check_index(polyhedron, polyhedron_origins_.size(), "polyhedron_origins");
    // Output polyhedron i comes from exactly one input, stored at the same index, so the span has
    // length one.
    return {&polyhedron_origins_[polyhedron], 1};
}

absl::Span<const SolidMeshMerger<3>::VertexOrigin> SolidMeshMerger<3>::vertex_origins(
    index_t vertex) const {
    // starts has one entry more than there are merged vertices, so the valid vertices are 0 to
    // size - 2.
    check_index(vertex,
                vertex_origin_starts_.empty() ? 0 : vertex_origin_starts_.size() - 1,
                "vertex_origins");
    const auto begin = vertex_origin_starts_[vertex];
    // The group of v runs from its start to the start of v + 1.
    return {vertex_origins_.data() + begin, vertex_origin_starts_[vertex + 1] - begin};
}

}  // namespace ostra
