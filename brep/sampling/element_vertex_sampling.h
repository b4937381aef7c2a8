#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "absl/types/span.h"
#include "brep/sampling/hybrid_sampling_data.h"
#include "brep/sampling/point_insertion.h"
#include "platform/core/basic/generic_mapping.h"
#include "platform/core/mesh/vertex_set.h"

namespace ostra::internal {

// The element-model component a sampler follows for one model component.
struct ElementComponent {
    const ComponentID& component;
    const VertexSet<3>& mesh;
    // Element mesh vertices (in) and the model mesh elements hosting them (out).
    const GenericMapping<index_t, index_t>& host_mapping;
};

// Of the element vertices hosted by one model element, those to insert into
// model component `component` (with their points, in order), and those whose
// unique vertex already maps to a vertex of `component` (with that vertex).
struct VerticesToInsert {
    std::vector<index_t> vertices;
    std::vector<Point<3>> points;
    std::vector<std::pair<index_t, index_t>> mapped;
};

VerticesToInsert vertices_to_insert(HybridSamplingData<BRep>& data, const uuid& component,
                                    const ElementComponent& element,
                                    absl::Span<const index_t> element_vertices);

// Gives model component `component` a vertex at each vertex of its element
// component: per entry of the host mapping (model element, element vertices
// in it), in recording order, the vertices not yet there are inserted with
// `inserter`, starting from `first_candidates(model element)`, and each one
// placed is recorded in the data's unique-vertex mapping. `on_vertex(element
// vertex, mesh vertex)` sees every element vertex that has a vertex on the
// component, placed now or before. The vertices the inserter snapped to or
// created are tagged. Holds data.mutex() throughout.
template <typename Inserter, typename FirstCandidates, typename OnVertex>
void sample_element_vertices(HybridSamplingData<BRep>& data, Inserter& inserter,
                             const ComponentID& component,
                             const ElementComponent& element,
                             const FirstCandidates& first_candidates,
                             const OnVertex& on_vertex) {
    const std::lock_guard lock{data.mutex()};
    const auto& model = data.model().brep();
    const auto& element_model = data.elements().brep;
    for (const auto& [host, element_vertices] : element.host_mapping.out_map()) {
        const auto to_insert =
            vertices_to_insert(data, component.id(), element, element_vertices);
        for (const auto& [element_vertex, vertex] : to_insert.mapped) {
            on_vertex(element_vertex, vertex);
        }
        const auto vertices =
            insert_points(inserter, to_insert.points, first_candidates(host));
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            if (vertices[i] == NO_ID) continue;
            on_vertex(to_insert.vertices[i], vertices[i]);
            data.unique_vertices_mapping().map(
                element_model.unique_vertex({element.component, to_insert.vertices[i]}),
                model.unique_vertex({component, vertices[i]}));
        }
    }
    data.tag_unique_vertices(inserter.new_unique_vertices());
}

// Inserts the points a sampler kept, per hosting model element, with
// `inserter`, starting from `first_candidates(element)`; points no candidate
// takes are the inserter's concern. Tags the vertices the inserter snapped to
// or created. Holds data.mutex() throughout.
template <typename Inserter, typename FirstCandidates>
void insert_sampled_points(HybridSamplingData<BRep>& data, Inserter& inserter,
                           const LinkedHashMap<index_t, std::vector<Point<3>>>& points,
                           const FirstCandidates& first_candidates) {
    const std::lock_guard lock{data.mutex()};
    insert_points_per_element(inserter, points, first_candidates);
    data.tag_unique_vertices(inserter.new_unique_vertices());
}

}  // namespace ostra::internal
