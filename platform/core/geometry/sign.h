#pragma once

#include <cstdint>

namespace ostra {

// Sign of an exactly evaluated quantity.
enum class Sign : std::int8_t { negative = -1, zero = 0, positive = 1 };

// The sign of `value` (zero for 0 and -0).
constexpr Sign sign(double value) {
    return value > 0 ? Sign::positive : (value < 0 ? Sign::negative : Sign::zero);
}

constexpr Sign opposite(Sign value) {
    return static_cast<Sign>(-static_cast<int>(value));
}

}  // namespace ostra
