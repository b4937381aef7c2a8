/*
 * Collapses the stray vertices that the sampled model holds along a line between the two vertices
 * standing for an element edge's ends. A vertex is stray when it is untagged and has no corner
 * mesh vertex. For each edge of each element line, both ends are mapped to the sampled model's
 * current unique vertices. The vertices between them, looked up up to max_edges away, are handed
 * to collapse_into_ends. Each single collapse there is guarded by is_collapse_edge_valid.
 */
#include "brep/line_stray_collapse.h"

#include <algorithm>

#include "brep/stray_vertex_collapse.h"
#include "platform/background/collapse_targets.h"
#include "platform/core/model/component_type.h"
#include "platform/modification/edge_collapse.h"

namespace ostra::internal {
namespace {

// The current unique vertex of the sampled model standing for an element
// vertex, if any.
std::optional<index_t> sampled_vertex(HybridSamplingData<BRep>& data,
                                      index_t element_vertex) {
    const auto& mapping = data.unique_vertices_mapping();
    // An element vertex the sampling did not map has no counterpart. A mapped one is followed
    // through the modifier to the unique vertex that stands for it now.
    if (!mapping.has_mapping_input(element_vertex)) return std::nullopt;
    return data.modifier().updated_unique_vertex(mapping.in_to_out(element_vertex));
}

bool is_stray(HybridSamplingData<BRep>& data, index_t unique_vertex) {
    return !data.is_vertex_tagged(unique_vertex) &&
           data.model()
               .brep()
               .component_mesh_vertices(unique_vertex, ComponentType::corner())
               .empty();
}

// Merges unique_vertex into end, at end's position. When the edge collapse is not valid at that
// point, it returns false without calling the modifier.
bool collapse_stray(HybridSamplingData<BRep>& data, index_t unique_vertex, index_t end) {
    const auto& model = data.model().brep();
    const auto& point = detail::unique_vertex_point(model, end);
    if (!is_collapse_edge_valid(model, unique_vertex, end, point)) return false;
    data.modifier().collapse_edge(unique_vertex, end, point);
    return true;
}

}  // namespace

index_t collapse_line_strays(HybridSamplingData<BRep>& data, std::size_t max_edges) {
    const auto& elements = data.elements().brep;
    index_t nb_cleared = 0;
    for (const auto& line : elements.lines()) {
        const auto& mesh = line.mesh();
        for (index_t edge = 0; edge < mesh.nb_edges(); ++edge) {
            const auto [a, b] = mesh.edge_vertices(edge);
            const auto from =
                sampled_vertex(data, elements.unique_vertex({line.component_id(), a}));
            const auto to =
                sampled_vertex(data, elements.unique_vertex({line.component_id(), b}));
            // An edge with either end unmapped is skipped.
            if (!from || !to) continue;
            const auto between =
                line_vertices_between(data.model().brep(), *from, *to, max_edges);
            // The edge is skipped when the line gives no path within max_edges, or no vertex
            // between the ends, or a vertex that is tagged or lies on a corner. All the in-between
            // vertices must be stray before any is touched.
            if (!between || between->empty() ||
                !std::all_of(between->begin(), between->end(),
                             [&](index_t vertex) { return is_stray(data, vertex); })) {
                continue;
            }
            // The edge counts as cleared only when collapse_into_ends reports success.
            if (collapse_into_ends(*between, *from, *to,
                                   [&](index_t vertex, index_t end) {
                                       return collapse_stray(data, vertex, end);
                                   })) {
                ++nb_cleared;
            }
        }
    }
    return nb_cleared;
}

}  // namespace ostra::internal
