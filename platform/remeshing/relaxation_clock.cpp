/*
 * Keeps logical timestamps so relaxation sweeps can skip vertices and elements untouched since
 * their last visit. moved() and changed() tick now_ and stamp unique vertices in changed_, while
 * tried() and looked_at() record the current time on what was visited. needs_try and needs_look
 * then compare these stamps.
 */
#include "platform/remeshing/relaxation_clock.h"

#include <algorithm>

#include "platform/background/collapse_targets.h"

namespace ostra::detail {

// changed_ starts at 1 and the clock starts at 1, while tried_ and looked_at_ start at 0. Every
// vertex and element therefore first reads as changed, since 1 > 0.
RelaxationClock::RelaxationClock(const BRep& model)
    : changed_(model.nb_unique_vertices(), 1), tried_(model.nb_unique_vertices(), 0) {}

RelaxationClock::RelaxationClock(const BRep& model, const std::vector<bool>& changed)
    : changed_(model.nb_unique_vertices(), 0), tried_(model.nb_unique_vertices(), 0) {
    // Entries past the end of either vector stay 0, which means unchanged.
    for (index_t u = 0; u < changed_.size() && u < changed.size(); ++u) {
        changed_[u] = changed[u] ? 1 : 0;
    }
}

bool RelaxationClock::needs_look(const BRep& model, const ComponentID& component,
                                 index_t element,
                                 absl::Span<const index_t> vertices) const {
    // An element missing from looked_at_ counts as looked at time 0, so it needs a look as soon as
    // any of its vertices has a stamp above 0.
    const auto found = looked_at_.find(component.id());
    const auto last = found != looked_at_.end() && element < found->second.size()
                          ? found->second[element]
                          : 0;
    const auto unique_vertices =
        model.vertex_identifier().component_unique_vertices(component);
    return std::any_of(vertices.begin(), vertices.end(), [&](index_t vertex) {
        return changed_[unique_vertices[vertex]] > last;
    });
}

void RelaxationClock::looked_at(const ComponentID& component, index_t element) {
    auto& looked_at = looked_at_[component.id()];
    if (looked_at.size() <= element) looked_at.resize(element + 1, 0);
    looked_at[element] = now_;
}

void RelaxationClock::moved(const BRep& model, const BRepGeometricModifier& modifier,
                            index_t unique_vertex) {
    // Ticking before stamping makes the new stamp exceed every tried or looked-at stamp taken
    // earlier. For example, tried at 5, then moved, stamps 6 > 5. A try made after this move also
    // stamps 6, so the vertex is not retried.
    ++now_;
    changed_[unique_vertex] = now_;
    for (const auto neighbour :
         unique_vertex_neighbours(model, modifier, unique_vertex)) {
        changed_[neighbour] = now_;
    }
}

void RelaxationClock::changed(absl::Span<const index_t> unique_vertices) {
    ++now_;
    for (const auto unique_vertex : unique_vertices) changed_[unique_vertex] = now_;
}

}  // namespace ostra::detail
