/*
 * Keeps each vertex's corners as a circular doubly linked list, entered through last_[vertex], the
 * most recently linked corner, whose successor is the first. A corner whose next_ is NO_ID counts
 * as unlinked, so every unlinking path resets both of its links.
 */
#include "platform/core/mesh/vertex_incidences.h"

#include <cassert>

namespace ostra {

void VertexIncidences::link(index_t corner, index_t vertex) {
    if (is_linked(corner)) return;
    const auto last = last_[vertex];
    if (last == NO_ID) {
        // A lone corner is its own successor and predecessor.
        next_[corner] = corner;
        previous_[corner] = corner;
    } else {
        // The corner goes between last and first, so it lands at the end. E.g. list 4→7→4 (last
        // 7): linking 9 gives 4→7→9→4, with 9 as last.
        const auto first = next_[last];
        next_[corner] = first;
        previous_[first] = corner;
        next_[last] = corner;
        previous_[corner] = last;
    }
    last_[vertex] = corner;
}

void VertexIncidences::unlink_all(index_t vertex) {
    const auto last = last_[vertex];
    if (last == NO_ID) return;
    auto corner = next_[last];
    while (corner != last) {
        const auto next = next_[corner];
        next_[corner] = NO_ID;
        previous_[corner] = NO_ID;
        corner = next;
    }
    next_[last] = NO_ID;
    previous_[last] = NO_ID;
    last_[vertex] = NO_ID;
}

void VertexIncidences::unlink(index_t corner, index_t vertex) {
    if (!is_linked(corner)) return;
    const auto last = last_[vertex];
    assert(last != NO_ID);
    // A corner that is its own successor is the vertex's only one, so the list becomes empty.
    if (next_[corner] == corner) {
        last_[vertex] = NO_ID;
        next_[corner] = NO_ID;
        previous_[corner] = NO_ID;
        return;
    }
    const auto previous = previous_[corner];
    const auto next = next_[corner];
    next_[previous] = next;
    previous_[next] = previous;
    // When the end corner is removed, its predecessor becomes the end; next_ of that predecessor
    // now holds the first corner.
    if (last == corner) last_[vertex] = previous;
    next_[corner] = NO_ID;
    previous_[corner] = NO_ID;
}

std::vector<bool> VertexIncidences::linked_corners() const {
    std::vector<bool> linked(next_.size());
    for (index_t corner = 0; corner < next_.size(); ++corner)
        linked[corner] = is_linked(corner);
    return linked;
}

void VertexIncidences::delete_vertices(const std::vector<bool>& to_delete) {
    index_t nb_kept = 0;
    for (index_t vertex = 0; vertex < last_.size(); ++vertex) {
        assert(!to_delete[vertex] || last_[vertex] == NO_ID);
        if (!to_delete[vertex]) last_[nb_kept++] = last_[vertex];
    }
    last_.resize(nb_kept);
}

}  // namespace ostra
