/*
 * Formats durations with a table of units ordered from largest to smallest. duration_text clamps
 * negative input to zero and picks the first unit that fits the duration. Below a second it prints
 * a single whole count of that unit; from a second on it adds the next smaller unit.
 */
#include "platform/core/basic/timer.h"

#include <array>
#include <cstdint>

#include "absl/strings/str_cat.h"

namespace ostra {
namespace {

struct Unit {
    std::int64_t nanoseconds;
    const char* name;
};

// Largest first; the smallest one is used for anything shorter.
constexpr std::array<Unit, 5> units{{{3'600'000'000'000, "h"},
                                     {60'000'000'000, "m"},
                                     {1'000'000'000, "s"},
                                     {1'000'000, "ms"},
                                     {1'000, "us"}}};

}  // namespace

Timer::Timer() : start_(std::chrono::steady_clock::now()) {}

double Timer::elapsed_seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
        .count();
}

std::string Timer::duration() const {
    return duration_text(std::chrono::steady_clock::now() - start_);
}

std::string Timer::duration_text(std::chrono::nanoseconds duration) {
    // A negative duration, which steady_clock differences should not give, prints as zero.
    const std::int64_t total = duration.count() < 0 ? 0 : duration.count();
    // The loop stops at the first unit not larger than the total, or at the last unit "us": 850 ns
    // stops at "us" and prints "0us".
    std::size_t first = 0;
    while (first + 1 < units.size() && total < units[first].nanoseconds) ++first;
    const std::int64_t major = total / units[first].nanoseconds;
    // Below a second the fraction of a millisecond is noise.
    if (units[first].nanoseconds < 1'000'000'000)
        return absl::StrCat(major, units[first].name);
    // Only "h", "m" and "s" reach here, so first + 1 is always a valid index.
    const Unit& next = units[first + 1];
    // For 3,250,000,000 ns the unit is "s", so major is 3 and minor is 250,000,000 / 1,000,000 =
    // 250, which prints "3s 250ms".
    const std::int64_t minor = (total % units[first].nanoseconds) / next.nanoseconds;
    // For exactly 120 s this prints "2m" rather than "2m 0s".
    if (minor == 0) return absl::StrCat(major, units[first].name);
    return absl::StrCat(major, units[first].name, " ", minor, next.name);
}

}  // namespace ostra
