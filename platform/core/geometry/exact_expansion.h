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
        ExactExpansion result{a};
        result.add(-b);
        return result;
    }

    // The operations grow their result in place: a copy of the whole
    // expansion for each component added made the exact predicates, which
    // the nearly flat configurations of meshes on grids reach often, a
    // tenth of a remesh.
    ExactExpansion operator+(const ExactExpansion& other) const {
        ExactExpansion result{*this};
        for (const double component : other.components_) result.add(component);
        return result;
    }
    ExactExpansion operator-(const ExactExpansion& other) const {
        ExactExpansion result{*this};
        for (const double component : other.components_) result.add(-component);
        return result;
    }
    ExactExpansion operator*(const ExactExpansion& other) const {
        ExactExpansion result;
        for (const double component : other.components_) {
            for (const double product : scaled(component).components_)
                result.add(product);
        }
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

    // Adds one double (Shewchuk's grow-expansion with zero elimination). The
    // i-th component is read before any write reaches index i, so the result
    // takes the place of this.
    void add(double value) {
        double carry = value;
        std::size_t nb_kept = 0;
        for (std::size_t i = 0; i < components_.size(); ++i) {
            const auto [rounded, error] = two_sum(carry, components_[i]);
            if (error != 0.) components_[nb_kept++] = error;
            carry = rounded;
        }
        components_.resize(nb_kept);
        push_nonzero(carry);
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

};

}  // namespace ostra
