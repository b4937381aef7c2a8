#pragma once

#include <limits>

#include "platform/core/geometry/vector.h"

namespace ostra {

template <index_t D>
class BoundingBox;
template <index_t D>
class OwnerTriangle;

namespace detail {
OPENOSTRA_API bool box_triangle_intersect(const BoundingBox<3>& box,
                                          const OwnerTriangle<3>& triangle);
}  // namespace detail

// Axis-aligned box. A default box is empty (min above max) and grows with
// add_point / add_box.
template <index_t D>
class BoundingBox {
public:
    BoundingBox() {
        for (index_t i = 0; i < D; ++i) {
            min_[i] = std::numeric_limits<double>::max();
            max_[i] = std::numeric_limits<double>::lowest();
        }
    }
    BoundingBox(const Point<D>& min, const Point<D>& max) : min_(min), max_(max) {}

    const Point<D>& min() const { return min_; }
    const Point<D>& max() const { return max_; }
    bool empty() const { return min_[0] > max_[0]; }

    void add_point(const Point<D>& point) {
        for (index_t i = 0; i < D; ++i) {
            min_[i] = std::min(min_[i], point[i]);
            max_[i] = std::max(max_[i], point[i]);
        }
    }
    void add_box(const BoundingBox& box) {
        if (box.empty()) return;
        add_point(box.min_);
        add_point(box.max_);
    }
    // Grows the box by `offset` on every side.
    void extends(double offset) {
        for (index_t i = 0; i < D; ++i) {
            min_[i] -= offset;
            max_[i] += offset;
        }
    }

    bool contains(const Point<D>& point) const {
        for (index_t i = 0; i < D; ++i) {
            if (point[i] < min_[i] || point[i] > max_[i]) return false;
        }
        return true;
    }
    // Boxes that touch intersect.
    bool intersects(const BoundingBox& box) const {
        for (index_t i = 0; i < D; ++i) {
            if (max_[i] < box.min_[i] || box.max_[i] < min_[i]) return false;
        }
        return true;
    }
    // True when the box and the closed triangle share a point (separating
    // axis test; touching counts). An empty box meets nothing.
    bool intersects(const OwnerTriangle<D>& triangle) const requires(D == 3) {
        return detail::box_triangle_intersect(*this, triangle);
    }
    // As intersects, but boxes closer than GLOBAL_EPSILON_LENGTH count too.
    bool epsilon_intersects(const BoundingBox& box) const {
        for (index_t i = 0; i < D; ++i) {
            if (max_[i] + GLOBAL_EPSILON_LENGTH < box.min_[i] ||
                box.max_[i] + GLOBAL_EPSILON_LENGTH < min_[i]) {
                return false;
            }
        }
        return true;
    }

    Point<D> center() const { return (min_ + max_) * 0.5; }
    Vector<D> diagonal() const { return Vector<D>{min_, max_}; }
    // Squared distance from the point to the box, 0 inside.
    double distance2(const Point<D>& point) const {
        double result = 0;
        for (index_t i = 0; i < D; ++i) {
            double delta = 0;
            if (point[i] < min_[i]) {
                delta = min_[i] - point[i];
            } else if (point[i] > max_[i]) {
                delta = point[i] - max_[i];
            }
            result += delta * delta;
        }
        return result;
    }

private:
    Point<D> min_;
    Point<D> max_;
};

using BoundingBox2D = BoundingBox<2>;
using BoundingBox3D = BoundingBox<3>;

}  // namespace ostra
