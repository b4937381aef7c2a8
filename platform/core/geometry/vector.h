#pragma once

#include <cmath>
#include <optional>

#include "platform/core/geometry/point.h"

namespace ostra {

// A displacement in D-dimensional space; a Point with length and products.
template <index_t D>
class Vector : public Point<D> {
public:
    Vector() = default;
    explicit Vector(const Point<D>& point) : Point<D>(point) {}
    explicit Vector(const std::array<double, D>& values) : Point<D>(values) {}
    // The vector from `from` to `to`.
    Vector(const Point<D>& from, const Point<D>& to) : Point<D>(to - from) {}

    double length2() const { return dot(*this); }
    double length() const { return std::sqrt(length2()); }

    double dot(const Vector& other) const {
        double result = 0;
        for (index_t i = 0; i < D; ++i) result += this->value(i) * other.value(i);
        return result;
    }

    // Throws OpenOstraException when the length is not above GLOBAL_EPSILON.
    Vector normalize() const { return *this / length(); }
    // The unit vector along this one at any scale; none when it has no length.
    std::optional<Vector> unit() const {
        const auto norm = length();
        if (!(norm > 0.)) return std::nullopt;
        return *this * (1. / norm);
    }

    Vector cross(const Vector& other) const requires(D == 3) {
        return Vector{
            {this->value(1) * other.value(2) - this->value(2) * other.value(1),
             this->value(2) * other.value(0) - this->value(0) * other.value(2),
             this->value(0) * other.value(1) - this->value(1) * other.value(0)}};
    }

    Vector operator+(const Vector& other) const {
        return Vector{Point<D>::operator+(other)};
    }
    Vector operator-(const Vector& other) const {
        return Vector{Point<D>::operator-(other)};
    }
    Vector operator-() const { return *this * -1.; }
    Vector operator*(double factor) const { return Vector{Point<D>::operator*(factor)}; }
    Vector operator/(double divisor) const {
        return Vector{Point<D>::operator/(divisor)};
    }
};

using Vector2D = Vector<2>;
using Vector3D = Vector<3>;

template <index_t D>
Point<D> operator+(const Point<D>& point, const Vector<D>& vector) {
    return point.Point<D>::operator+(vector);
}

}  // namespace ostra
