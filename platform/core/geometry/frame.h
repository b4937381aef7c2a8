#pragma once

#include <array>

#include "platform/core/geometry/vector.h"

namespace ostra {

// D direction vectors, not necessarily unit or orthogonal. The default frame
// is the identity: direction k is the unit vector along coordinate k.
template <index_t D>
class Frame {
public:
    Frame() {
        for (index_t k = 0; k < D; ++k) directions_[k].set_value(k, 1.);
    }
    explicit Frame(const std::array<Vector<D>, D>& directions) : directions_(directions) {}

    const Vector<D>& direction(local_index_t index) const { return directions_[index]; }
    void set_direction(local_index_t index, const Vector<D>& direction) {
        directions_[index] = direction;
    }

    // Every direction scaled by `factor`.
    Frame rescale(double factor) const {
        Frame result{*this};
        for (auto& direction : result.directions_) direction = direction * factor;
        return result;
    }

    // Direction by direction.
    Frame operator+(const Frame& other) const {
        Frame result{*this};
        for (index_t k = 0; k < D; ++k) {
            result.directions_[k] = directions_[k] + other.directions_[k];
        }
        return result;
    }

    // Component k of the result is the dot product of direction k with `vector`.
    Vector<D> operator*(const Vector<D>& vector) const {
        Vector<D> result;
        for (index_t k = 0; k < D; ++k) result.set_value(k, directions_[k].dot(vector));
        return result;
    }

    bool operator==(const Frame& other) const { return directions_ == other.directions_; }

private:
    std::array<Vector<D>, D> directions_;
};

using Frame3D = Frame<3>;

}  // namespace ostra
