/*
 * Checks a move by running the feature test first and the orientation test only if it passes, each
 * on a one-element list holding the moved unique vertex.
 */
#include "platform/modification/vertex_relocation.h"

#include <array>

#include "platform/modification/star_validity.h"

namespace ostra {

bool is_move_unique_vertex_valid(const BRep& model, index_t unique_vertex,
                                 const Point<3>& point) {
    if (unique_vertex >= model.nb_unique_vertices()) return false;
    const std::array<index_t, 1> moved{unique_vertex};
    return detail::stays_on_features(model, unique_vertex, moved, point) &&
           detail::keeps_orientations(model, moved, point);
}

}  // namespace ostra
