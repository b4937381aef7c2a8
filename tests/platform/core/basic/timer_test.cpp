/*
 * Tests Timer::duration_text formatting, and that a Timer's elapsed time starts at construction
 * and never goes backwards.
 */
#include "platform/core/basic/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace ostra {

TEST(Timer, DurationText) {
    using namespace std::chrono_literals;
    // Text uses at most two units and truncates the rest: 850'400ns gives 850us, 1h 3min 20s drops
    // the seconds, a zero lower unit is left out as in 3s, and a negative duration prints as 0us.
    const std::vector<std::pair<std::chrono::nanoseconds, std::string>> cases{
        {0ns, "0us"},       {850'400ns, "850us"},
        {12'700us, "12ms"}, {3250ms, "3s 250ms"},
        {3s, "3s"},         {59'999ms, "59s 999ms"},
        {125s, "2m 5s"},    {1h + 3min + 20s, "1h 3m"},
        {-5ms, "0us"}};
    for (const auto& [duration, text] : cases) {
        EXPECT_EQ(Timer::duration_text(duration), text) << duration.count() << "ns";
    }
}

TEST(Timer, MeasuresFromConstruction) {
    const Timer timer;
    const double first = timer.elapsed_seconds();
    EXPECT_GE(first, 0.);
    EXPECT_GE(timer.elapsed_seconds(), first);
    EXPECT_FALSE(timer.duration().empty());
}

}  // namespace ostra
