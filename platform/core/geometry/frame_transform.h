#pragma once

#include <array>

#include "platform/core/basic/export.h"
#include "platform/core/geometry/frame.h"

namespace ostra {

// Matches the axes of frame `from` with those of frame `to` as a signed
// permutation, so that quantities given along the axes of `to` can be read
// along the axes of `from`.
//
// Pairing is greedy on the absolute cosine between axes: the most nearly
// parallel (from, to) pair is matched first, then the most nearly parallel
// pair among the remaining axes, and so on. Ties go to the smaller `from`
// axis, then to the smaller `to` axis. The sign of a pair is that of the
// cosine, +1 for a zero cosine.
//
// Throws OpenOstraException (the Point division error) when an axis of either
// frame has zero length.
template <index_t D>
class FrameTransform {
public:
    FrameTransform(const Frame<D>& from, const Frame<D>& to);

    // The axis of `to` paired with axis `from_axis` of `from`.
    local_index_t direction(local_index_t from_axis) const {
        return directions_[from_axis];
    }
    // +1 or -1: the sign of the pairing of axis `to_axis` of `to`.
    signed char orientation(local_index_t to_axis) const {
        return orientations_[to_axis];
    }

    // Re-expresses along the axes of `from` a quantity given along the axes of
    // `to`: component k of the result is
    // orientation(direction(k)) * component direction(k) of the argument.
    // For a frame the same holds direction by direction, so
    // FrameTransform(f, g).apply(g) is g reordered and flipped to match f.
    Frame<D> apply(const Frame<D>& frame) const;
    Vector<D> apply(const Vector<D>& vector) const;
    Point<D> apply(const Point<D>& point) const;

private:
    std::array<local_index_t, D> directions_;
    std::array<signed char, D> orientations_;
};

using FrameTransform3D = FrameTransform<3>;

extern template class OPENOSTRA_API FrameTransform<2>;
extern template class OPENOSTRA_API FrameTransform<3>;

}  // namespace ostra
