/*
 * Formats numbers for reports with snprintf. figure_text keeps about three significant digits,
 * switching to an exponent outside [1e-4, 1e6). percent_text and seconds_text build on the same
 * formatting and append a unit.
 */
#include "analysis/figure_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostra {
namespace {

std::string printed(const char* format, int precision, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
}

std::string without_trailing_zeros(std::string text) {
    if (text.find('.') == std::string::npos) return text;
    // Only text with a decimal point is trimmed, so "100" keeps its zeros, while "8.00" becomes
    // "8." and then "8".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string figure_text(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    const double magnitude = std::abs(value);
    if (magnitude == 0) return "0";
    // Here %g with precision 3 gives three significant digits in exponent form, e.g. 1234567
    // prints as "1.23e+06".
    if (magnitude < 1e-4 || magnitude >= 1e6) return printed("%.*g", 3, value);
    const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    // The decimals complete three significant digits. 0.0675 has exponent -2, giving 4 decimals
    // ("0.0675"). 8 has exponent 0, giving "8.00", which is trimmed to "8".
    const int decimals = std::max(0, 2 - exponent);
    return without_trailing_zeros(printed("%.*f", decimals, value));
}

std::string percent_text(double share) {
    return printed("%.*f", 1, 100 * share) + "%";
}

std::string seconds_text(double seconds) {
    // Below a millisecond the figure is in microseconds, e.g. 8.5e-4 s gives 850 us.
    if (seconds < 1e-3) return figure_text(seconds * 1e6) + " us";
    if (seconds < 1) return figure_text(seconds * 1e3) + " ms";
    return figure_text(seconds) + " s";
}

}  // namespace ostra
