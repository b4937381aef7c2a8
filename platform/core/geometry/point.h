/*
 * Defines a fixed-size coordinate point with component-wise arithmetic, exact comparison,
 * lexicographic ordering and an approximate equality test within GLOBAL_EPSILON_LENGTH. Each
 * binary operator copies *this and delegates to its compound form, so each coordinate loop is
 * written once. Division checks its divisor against GLOBAL_EPSILON before it changes any
 * coordinate, and raises through detail::throw_point_division_by_zero.
 */
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "platform/core/basic/common.h"
#include "platform/core/basic/export.h"

namespace ostra {

// Distance below which two points are taken as the same place.
inline constexpr double GLOBAL_EPSILON_LENGTH = 1e-8;

namespace detail {
// Raises "[Point::operator/] Cannot divide Point by something close to zero".
[[noreturn]] OPENOSTRA_API void throw_point_division_by_zero();
}  // namespace detail

// A position in D-dimensional space (D = 2, 3 or 9).
template <index_t D>
class Point {
public:
    static constexpr index_t dimension = D;

    // Coordinates start at zero because a default-initialized std::array<double, D> member would
    // hold indeterminate values.
    Point() { values_.fill(0.); }
    explicit Point(const std::array<double, D>& values) : values_(values) {}

    double value(local_index_t index) const { return values_[index]; }
    void set_value(local_index_t index, double value) { values_[index] = value; }
    double operator[](local_index_t index) const { return values_[index]; }
    double& operator[](local_index_t index) { return values_[index]; }
    const std::array<double, D>& values() const { return values_; }

    // Exact comparison: points that differ only by rounding compare unequal, so use inexact_equal
    // when a tolerance is wanted.
    bool operator==(const Point& other) const { return values_ == other.values_; }
    bool operator!=(const Point& other) const { return !(*this == other); }
    // Lexicographic order, for sorting and ordered containers.
    bool operator<(const Point& other) const { return values_ < other.values_; }

    Point operator+(const Point& other) const {
        Point result{*this};
        result += other;
        return result;
    }
    Point& operator+=(const Point& other) {
        for (index_t i = 0; i < D; ++i) values_[i] += other.values_[i];
        return *this;
    }
    Point operator-(const Point& other) const {
        Point result{*this};
        result -= other;
        return result;
    }
    Point& operator-=(const Point& other) {
        for (index_t i = 0; i < D; ++i) values_[i] -= other.values_[i];
        return *this;
    }
    Point operator*(double factor) const {
        Point result{*this};
        result *= factor;
        return result;
    }
    Point& operator*=(double factor) {
        for (auto& value : values_) value *= factor;
        return *this;
    }
    // Throws OpenOstraException when |divisor| <= GLOBAL_EPSILON.
    Point operator/(double divisor) const {
        Point result{*this};
        result /= divisor;
        return result;
    }
    Point& operator/=(double divisor) {
        // The check runs before the loop, so a rejected divisor leaves every coordinate unchanged.
        if (std::fabs(divisor) <= GLOBAL_EPSILON) detail::throw_point_division_by_zero();
        for (auto& value : values_) value /= divisor;
        return *this;
    }

    // True when the two points are closer than GLOBAL_EPSILON_LENGTH.
    bool inexact_equal(const Point& other) const {
        // Compares the squared distance with the squared tolerance, which avoids a square root;
        // points 5e-9 apart on one axis give 2.5e-17, under 1e-16, so they count as equal.
        double squared = 0;
        for (index_t i = 0; i < D; ++i) {
            const double delta = values_[i] - other.values_[i];
            squared += delta * delta;
        }
        return squared <= GLOBAL_EPSILON_LENGTH * GLOBAL_EPSILON_LENGTH;
    }

    // Uses std::to_string, which prints six decimals, with single spaces and no trailing space;
    // (1, 2) gives "1.000000 2.000000".
    std::string string() const {
        std::string text;
        for (index_t i = 0; i < D; ++i) {
            if (i != 0) text += ' ';
            text += std::to_string(values_[i]);
        }
        return text;
    }

private:
    // Index access is unchecked, so every index must be below D.
    std::array<double, D> values_;
};

using Point2D = Point<2>;
using Point3D = Point<3>;

}  // namespace ostra
