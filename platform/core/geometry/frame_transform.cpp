/*
 * Pairs the axes of two frames as a signed permutation, chosen greedily on absolute cosine. The
 * pairing is then applied to frames, points and vectors by picking and sign-flipping their
 * components.
 */
#include "platform/core/geometry/frame_transform.h"

#include <cmath>

namespace ostra {

template <index_t D>
FrameTransform<D>::FrameTransform(const Frame<D>& from, const Frame<D>& to) {
    // cosines[k][h] is the cosine between from axis k and to axis h, both normalised.
    std::array<std::array<double, D>, D> cosines;
    for (index_t k = 0; k < D; ++k) {
        const auto from_axis = from.direction(k).normalize();
        for (index_t h = 0; h < D; ++h)
            cosines[k][h] = from_axis.dot(to.direction(h).normalize());
    }
    std::array<bool, D> from_done{};
    std::array<bool, D> to_done{};
    for (index_t pair = 0; pair < D; ++pair) {
        index_t best_from = 0;
        index_t best_to = 0;
        // Starting below 0 lets even perpendicular axes form a pair; each of the D rounds marks
        // one from axis and one to axis, so each axis is paired exactly once.
        double best = -1;
        // Scanning in (from, to) order and replacing only on a strictly larger
        // cosine gives ties to the smaller indices.
        for (index_t k = 0; k < D; ++k) {
            if (from_done[k]) continue;
            for (index_t h = 0; h < D; ++h) {
                if (to_done[h] || !(std::fabs(cosines[k][h]) > best)) continue;
                best = std::fabs(cosines[k][h]);
                best_from = k;
                best_to = h;
            }
        }
        from_done[best_from] = true;
        to_done[best_to] = true;
        // directions_ is indexed by the from axis and orientations_ by the to axis. For example,
        // from = identity and to = ((0,1,0),(-1,0,0),(0,0,1)) pair 0 with 1 (sign -1), then 1 with
        // 0, then 2 with 2.
        directions_[best_from] = static_cast<local_index_t>(best_to);
        orientations_[best_to] = cosines[best_from][best_to] < 0 ? -1 : 1;
    }
}

template <index_t D>
Frame<D> FrameTransform<D>::apply(const Frame<D>& frame) const {
    Frame<D> result;
    for (index_t k = 0; k < D; ++k) {
        const auto h = directions_[k];
        result.set_direction(k,
                             frame.direction(h) * static_cast<double>(orientations_[h]));
    }
    return result;
}

template <index_t D>
Point<D> FrameTransform<D>::apply(const Point<D>& point) const {
    Point<D> result;
    for (index_t k = 0; k < D; ++k) {
        const auto h = directions_[k];
        // With the example pairing, directions_ is (1,0,2) and orientation 1 is -1, so the point
        // (5,7,9) becomes (-7,5,9).
        result.set_value(k, orientations_[h] * point.value(h));
    }
    return result;
}

template <index_t D>
Vector<D> FrameTransform<D>::apply(const Vector<D>& vector) const {
    // A vector goes through the Point overload and gets the same component picking and signs.
    return Vector<D>{apply(static_cast<const Point<D>&>(vector))};
}

template class FrameTransform<2>;
template class FrameTransform<3>;

}  // namespace ostra
