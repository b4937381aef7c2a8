/*
 * Checks the helpers that turn numbers into display text: general figures to three significant
 * digits, with an exponent only for very small or very large values, and percentages and durations
 * with their units.
 */
#include "analysis/figure_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostra {
namespace {

TEST(FigureText, ThreeSignificantDigitsWithoutExponentInTheUsualRange) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.0675462, "0.0675"}, {8, "8"},          {0.150, "0.15"},
                 {-0.573619, "-0.574"}, {0.99996, "1"},    {1234.56, "1235"},
                 {0, "0"},              {2.5e-5, "2.5e-05"}, {3.21e7, "3.21e+07"},
                 {std::numeric_limits<double>::quiet_NaN(), "nan"}};
    // Streaming the value makes a failing case report which input it came from.
    for (const auto& c : cases) EXPECT_EQ(figure_text(c.value), c.text) << c.value;
}

TEST(FigureText, PercentagesAndDurations) {
    EXPECT_EQ(percent_text(0.251639), "25.2%");
    EXPECT_EQ(percent_text(1), "100.0%");
    EXPECT_EQ(seconds_text(0.0271), "27.1 ms");
    EXPECT_EQ(seconds_text(13.211), "13.2 s");
    EXPECT_EQ(seconds_text(850e-6), "850 us");
}

}  // namespace
}  // namespace ostra
