#pragma once

#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/types/span.h"
#include "platform/core/model/brep.h"
#include "platform/modification/brep_geometric_modifier.h"

namespace ostra::detail {

// What changed since each vertex and element was last looked at during one
// relaxation, on a clock that ticks at every change. A vertex tried without
// moving gives the same answer again until its star changes (it or a
// neighbour moves, a flip or swap replaces one of its elements). An element
// looked at without a change does so until one of its vertices' stars
// changes: its quality and its flips or swaps only read the elements around
// its edges, whose vertices are its vertices' neighbours. Later sweeps skip
// what did not change.
class RelaxationClock {
public:
    // Every vertex and element counts as changed.
    explicit RelaxationClock(const BRep& model);
    // Only the unique vertices marked in `changed` (one entry per unique
    // vertex) and the elements holding one of them count as changed.
    RelaxationClock(const BRep& model, const std::vector<bool>& changed);

    bool needs_try(index_t unique_vertex) const {
        return changed_[unique_vertex] > tried_[unique_vertex];
    }
    void tried(index_t unique_vertex) { tried_[unique_vertex] = now_; }

    // Whether an element of the component (given by its mesh vertices)
    // changed or had a vertex's star change since it was last looked at
    // (always for one never looked at that holds a changed vertex).
    bool needs_look(const BRep& model, const ComponentID& component, index_t element,
                    absl::Span<const index_t> vertices) const;
    void looked_at(const ComponentID& component, index_t element);

    // A moved vertex changes its own star and its neighbours'.
    void moved(const BRep& model, const BRepGeometricModifier& modifier,
               index_t unique_vertex);
    // The stars of these unique vertices change (the vertices of the
    // elements a flip or swap replaces).
    void changed(absl::Span<const index_t> unique_vertices);

private:
    index_t now_{1};
    std::vector<index_t> changed_;
    std::vector<index_t> tried_;
    // Per component, per element (0: never).
    absl::flat_hash_map<uuid, std::vector<index_t>> looked_at_;
};

// The unique vertices of the component's elements (given by their mesh
// vertices), with repeats.
template <typename ElementVertices>
std::vector<index_t> element_unique_vertices(const BRep& model,
                                             const ComponentID& component,
                                             absl::Span<const index_t> elements,
                                             const ElementVertices& vertices_of) {
    const auto unique_vertices =
        model.vertex_identifier().component_unique_vertices(component);
    std::vector<index_t> result;
    for (const auto element : elements) {
        for (const auto vertex : vertices_of(element)) {
            result.push_back(unique_vertices[vertex]);
        }
    }
    return result;
}

}  // namespace ostra::detail
