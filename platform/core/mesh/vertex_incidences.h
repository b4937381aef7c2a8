#pragma once

#include <vector>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

// For every vertex, the list of element corners (slots of the flat
// element-vertex array) linked to it, in the order they were linked. Stored
// as one circular list per vertex threaded through three flat arrays (the
// vertex's last corner, and each corner's successor and predecessor), so
// linking and unlinking are O(1) and there is no per-vertex allocation. A
// corner is either linked to exactly one vertex or unlinked.
class OPENOSTRA_API VertexIncidences {
public:
    void resize_vertices(index_t nb_vertices) { last_.resize(nb_vertices, NO_ID); }
    void resize_corners(index_t nb_corners) {
        next_.resize(nb_corners, NO_ID);
        previous_.resize(nb_corners, NO_ID);
    }

    bool has_corners(index_t vertex) const { return last_[vertex] != NO_ID; }
    bool is_linked(index_t corner) const { return next_[corner] != NO_ID; }

    // Calls visitor(corner) for every corner of the vertex, in link order.
    template <typename Visitor>
    void for_each_corner(index_t vertex, Visitor&& visitor) const {
        const auto last = last_[vertex];
        if (last == NO_ID) return;
        auto corner = next_[last];
        while (true) {
            visitor(corner);
            if (corner == last) return;
            corner = next_[corner];
        }
    }

    // The first corner of the vertex, in link order, that the predicate
    // accepts; NO_ID when none does.
    template <typename Predicate>
    index_t find_corner(index_t vertex, Predicate&& predicate) const {
        const auto last = last_[vertex];
        if (last == NO_ID) return NO_ID;
        auto corner = next_[last];
        while (true) {
            if (predicate(corner)) return corner;
            if (corner == last) return NO_ID;
            corner = next_[corner];
        }
    }

    // Links an unlinked corner at the end of the vertex's list; does nothing
    // when the corner is already linked.
    void link(index_t corner, index_t vertex);
    // Unlinks every corner of the vertex.
    void unlink_all(index_t vertex);
    // Unlinks one corner from the vertex's list.
    void unlink(index_t corner, index_t vertex);

    // Rebuilds the lists after the corners were renumbered (corner_of_vertex
    // gives each new corner's vertex; was_linked which new corners were
    // linked): corners are relinked in increasing order.
    template <typename CornerVertex>
    void rebuild(index_t nb_vertices, const std::vector<bool>& was_linked,
                 CornerVertex&& corner_vertex) {
        last_.assign(nb_vertices, NO_ID);
        next_.assign(was_linked.size(), NO_ID);
        previous_.assign(was_linked.size(), NO_ID);
        for (index_t corner = 0; corner < was_linked.size(); ++corner) {
            if (was_linked[corner]) link(corner, corner_vertex(corner));
        }
    }
    // Which corners are linked, in corner order.
    std::vector<bool> linked_corners() const;
    // Drops the flagged vertices' lists (their corners must be unlinked).
    void delete_vertices(const std::vector<bool>& to_delete);

private:
    std::vector<index_t> last_;
    std::vector<index_t> next_;
    std::vector<index_t> previous_;
};

}  // namespace ostra
