#pragma once

#include <cmath>

#include <absl/container/inlined_vector.h>

#include "platform/core/geometry/sign.h"

namespace ostra {

// A real number held exactly as a sum of doubles whose bits do not overlap,
// sorted by increasing magnitude, with zero components removed (a
// floating-point expansion). Sums, differences and products are exact, so the
// sign of a polynomial in doubles can be decided exactly.
//
// Requires IEEE double arithmetic with round-to-nearest and no value-changing
// optimisations (no fast-math); overflow and underflow are not handled.
class ExactExpansion {
public:
    ExactExpansion() = default;
    explicit ExactExpansion(double value) {
        if (value != 0.) components_.push_back(value);
    }

    // The exact value of a - b.
    static ExactExpansion difference(double a, double b) {
        return ExactExpansion{a}.plus(-b);
    }

    ExactExpansion operator+(const ExactExpansion& other) const {
        ExactExpansion result{*this};
        for (const double component : other.components_) result = result.plus(component);
        return result;
    }
    ExactExpansion operator-(const ExactExpansion& other) const {
        return *this + other.negated();
    }
    ExactExpansion operator*(const ExactExpansion& other) const {
        ExactExpansion result;
        for (const double component : other.components_)
            result = result + scaled(component);
        return result;
    }

    // The sign of the largest component, which is the sign of the value.
    Sign sign() const {
        return components_.empty() ? Sign::zero : ostra::sign(components_.back());
    }

private:
    absl::InlinedVector<double, 16> components_;

    struct Pair {
        double rounded;
        double error;
    };
    // rounded + error == a + b exactly.
    static Pair two_sum(double a, double b) {
        const double rounded = a + b;
        const double b_virtual = rounded - a;
        const double a_virtual = rounded - b_virtual;
        return {rounded, (a - a_virtual) + (b - b_virtual)};
    }
    // rounded + error == a * b exactly; fma computes the error without rounding.
    static Pair two_product(double a, double b) {
        const double rounded = a * b;
        return {rounded, std::fma(a, b, -rounded)};
    }

    void push_nonzero(double component) {
        if (component != 0.) components_.push_back(component);
    }

    // This plus one double (Shewchuk's grow-expansion with zero elimination).
    ExactExpansion plus(double value) const {
        ExactExpansion result;
        double carry = value;
        for (const double component : components_) {
            const auto [rounded, error] = two_sum(carry, component);
            result.push_nonzero(error);
            carry = rounded;
        }
        result.push_nonzero(carry);
        return result;
    }

    // This times one double (Shewchuk's scale-expansion with zero elimination).
    ExactExpansion scaled(double factor) const {
        ExactExpansion result;
        if (components_.empty()) return result;
        auto [carry, error] = two_product(components_[0], factor);
        result.push_nonzero(error);
        for (std::size_t i = 1; i < components_.size(); ++i) {
            const auto product = two_product(components_[i], factor);
            const auto low = two_sum(carry, product.error);
            result.push_nonzero(low.error);
            const auto high = two_sum(product.rounded, low.rounded);
            result.push_nonzero(high.error);
            carry = high.rounded;
        }
        result.push_nonzero(carry);
        return result;
    }

    ExactExpansion negated() const {
        ExactExpansion result{*this};
        for (auto& component : result.components_) component = -component;
        return result;
    }
};

}  // namespace ostra
