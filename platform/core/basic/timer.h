#pragma once

#include <chrono>
#include <string>

#include "platform/core/basic/export.h"

namespace ostra {

// Measures the wall-clock time since its construction.
class OPENOSTRA_API Timer {
public:
    Timer();

    double elapsed_seconds() const;
    // The elapsed time as text, see duration_text().
    std::string duration() const;

    // A duration as text: "850us", "12ms", then from a second on its two
    // largest units, "3s 250ms", "2m 5s", "1h 3m" (a zero second unit is left out).
    static std::string duration_text(std::chrono::nanoseconds duration);

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace ostra
