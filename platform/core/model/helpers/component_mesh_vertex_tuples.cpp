/*
 * Lists, for each component of a given type, every combination of its mesh vertices that stand for
 * a sequence of unique vertices, one mesh vertex per unique vertex. Components are taken in order
 * from the first list. For each one, a recursive walk over the lists builds tuples in one shared
 * scratch vector, pushing and popping one vertex per level. Pairs, triplets and the generic form
 * differ only in how a finished tuple is converted.
 */
#include "platform/core/model/helpers/component_mesh_vertex_tuples.h"

#include "absl/container/inlined_vector.h"

namespace ostra {
namespace {

using VertexLists = absl::InlinedVector<absl::Span<const ComponentMeshVertex>, 4>;

// Calls emit(tuple) for every tuple of the component's vertices, one per
// list, the first list varying slowest.
template <typename Emit>
void for_each_tuple(const VertexLists& lists, const ComponentID& component,
                    std::vector<index_t>& tuple, const Emit& emit) {
    // A tuple is complete once it holds one vertex per list. If a component is absent from some
    // list, the loop at that level matches nothing and nothing is emitted.
    if (tuple.size() == lists.size()) {
        emit(tuple);
        return;
    }
    for (const auto& value : lists[tuple.size()]) {
        // Only entries of this component may join the tuple. Example: lists {A:1, A:4} and {A:2,
        // B:3} give A the tuples (1,2) and (4,2).
        if (value.component_id != component) continue;
        tuple.push_back(value.vertex);
        for_each_tuple(lists, component, tuple, emit);
        tuple.pop_back();
    }
}

// The shared work of the three helpers; `make(tuple)` turns a tuple of
// mesh vertices into the result's value type.
template <typename Tuple, typename Make>
LinkedHashMap<uuid, std::vector<Tuple>> component_mesh_vertex_tuples(
    const VertexLists& lists, const ComponentType& type, const Make& make) {
    LinkedHashMap<uuid, std::vector<Tuple>> result;
    // With no lists there is no first unique vertex, so no component gets an entry.
    if (lists.empty()) return result;
    std::vector<index_t> tuple;
    for (const auto& value : lists[0]) {
        const auto& component = value.component_id;
        // A component with several mesh vertices in the first list appears there several times.
        // contains() limits it to one pass, since the recursion already covers all of its
        // vertices.
        if (component.type() != type || result.contains(component.id())) continue;
        std::vector<Tuple> tuples;
        for_each_tuple(lists, component, tuple,
                       [&tuples, &make](const std::vector<index_t>& vertices) {
                           tuples.push_back(make(vertices));
                       });
        // A component lacking one of the later unique vertices yields no tuple and gets no entry.
        if (!tuples.empty()) result.try_emplace(component.id(), std::move(tuples));
    }
    return result;
}

template <std::size_t N>
std::array<index_t, N> to_array(const std::vector<index_t>& vertices) {
    std::array<index_t, N> result;
    for (std::size_t position = 0; position < N; ++position)
        result[position] = vertices[position];
    return result;
}

}  // namespace

ComponentMeshVertexPairs component_mesh_vertex_pairs(
    absl::Span<const ComponentMeshVertex> first,
    absl::Span<const ComponentMeshVertex> second, const ComponentType& type) {
    return component_mesh_vertex_tuples<std::array<index_t, 2>>({first, second}, type,
                                                                to_array<2>);
}

ComponentMeshVertexTriplets component_mesh_vertex_triplets(
    absl::Span<const ComponentMeshVertex> first,
    absl::Span<const ComponentMeshVertex> second,
    absl::Span<const ComponentMeshVertex> third, const ComponentType& type) {
    return component_mesh_vertex_tuples<std::array<index_t, 3>>({first, second, third},
                                                                type, to_array<3>);
}

ComponentMeshVertexGeneric component_mesh_vertex_generic(
    absl::Span<const ComponentMeshVertices> unique_vertices, const ComponentType& type) {
    // Each ComponentMeshVertices becomes a span, so the generic form uses the same walk as pairs
    // and triplets.
    VertexLists lists(unique_vertices.begin(), unique_vertices.end());
    return component_mesh_vertex_tuples<std::vector<index_t>>(
        lists, type, [](const std::vector<index_t>& vertices) { return vertices; });
}

}  // namespace ostra
