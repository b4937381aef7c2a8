#pragma once

#include <string>

#include "common/export.h"

namespace ostra {

// Figures as people read them in reports: what the tool prints, so that
// "0.573" and "25.2%" read the same in every command.

// Three significant digits, trailing zeros dropped ("0.0675", "8", "0.15");
// whole digits are kept from 1000 on ("1235") and an exponent is used only
// below 1e-4 or from 1e6 on. NaN and infinities as "nan", "inf".
OSTRA_HYBRID_API std::string figure_text(double value);

// A share (0.251639) as a percentage with one decimal ("25.2%").
OSTRA_HYBRID_API std::string percent_text(double share);

// A duration in seconds: "850 us", "27.1 ms", "1.23 s", "203 s".
OSTRA_HYBRID_API std::string seconds_text(double seconds);

}  // namespace ostra
