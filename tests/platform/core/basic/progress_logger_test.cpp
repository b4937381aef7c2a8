/*
 * Tests ProgressLogger, which reports a task's start, progress and end as Logger lines and, when
 * an observer is set, as ProgressReport values. The fixture's sink records each line and its
 * level, and TearDown clears the sink and restores the info threshold. With a known total, a line
 * appears at each tenth of the steps; without one, each step gives a line. A first constructor
 * argument of 0 logs at info, while 1 stays hidden at the info threshold and 2 logs at trace.
 */
#include "platform/core/basic/progress_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "absl/strings/str_cat.h"
#include "platform/core/basic/logger.h"

namespace ostra {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class ProgressLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::set_sink([this](Logger::Level level, std::string_view text) {
            levels_.push_back(level);
            lines_.emplace_back(text);
        });
    }
    void TearDown() override {
        Logger::set_sink({});
        Logger::set_level(Logger::Level::info);
    }

    std::vector<Logger::Level> levels_;
    std::vector<std::string> lines_;
};

TEST_F(ProgressLoggerTest, LinesAtStartEachTenthAndEnd) {
    {
        // 20 steps give the start line, one line at each of 2, 4, ..., 18 steps, and the end line:
        // 1 + 9 + 1 = 11 lines, with no separate 20/20 progress line before "done".
        ProgressLogger progress{0, "Sampling lines", 20};
        for (int step = 0; step < 20; ++step) progress.increment();
    }
    ASSERT_EQ(lines_.size(), 11u);
    EXPECT_EQ(lines_.front(), "Sampling lines: started, 20 steps");
    EXPECT_THAT(lines_[1], StartsWith("Sampling lines: 2/20 (10%) in "));
    EXPECT_THAT(lines_[9], StartsWith("Sampling lines: 18/20 (90%) in "));
    EXPECT_THAT(lines_.back(), StartsWith("Sampling lines: done 20/20 in "));
    EXPECT_EQ(levels_, std::vector<Logger::Level>(11, Logger::Level::info));
}

TEST_F(ProgressLoggerTest, EndLineShowsAnEarlyStopAndNoStepsIsHandled) {
    {
        ProgressLogger progress{0, "Combining blocks", 3};
        // One of three steps is 33%, past the 10% mark, so it gets a line; the end line then shows
        // 1/3, which makes the early stop visible.
        progress.increment();
    }
    { ProgressLogger progress{0, "Nothing", 0}; }
    ASSERT_EQ(lines_.size(), 5u);
    EXPECT_THAT(lines_[1], StartsWith("Combining blocks: 1/3 (33%)"));
    EXPECT_THAT(lines_[2], StartsWith("Combining blocks: done 1/3 in "));
    EXPECT_EQ(lines_[3], "Nothing: started, 0 steps");
    EXPECT_THAT(lines_[4], StartsWith("Nothing: done 0/0 in "));
}

TEST_F(ProgressLoggerTest, LevelFollowsLoggerThreshold) {
    {
        ProgressLogger progress{1, "Hidden", 2};
        progress.increment();
    }
    EXPECT_TRUE(lines_.empty());
    Logger::set_level(Logger::Level::trace);
    { ProgressLogger progress{2, "Shown", 1}; }
    // Both lines of the step-free task, start and end, come at trace.
    EXPECT_EQ(levels_, std::vector<Logger::Level>(2, Logger::Level::trace));
}

TEST_F(ProgressLoggerTest, ConcurrentIncrementsAreAllCounted) {
    constexpr int nb_threads = 4, nb_steps_per_thread = 500;
    {
        // 2000 steps shared by four threads must still give exactly 11 lines, so no tenth is
        // logged twice or skipped.
        ProgressLogger progress{0, "Parallel", nb_threads * nb_steps_per_thread};
        std::vector<std::thread> threads;
        for (int t = 0; t < nb_threads; ++t) {
            threads.emplace_back([&progress] {
                for (int step = 0; step < nb_steps_per_thread; ++step)
                    progress.increment();
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(progress.nb_steps_done(), index_t{nb_threads * nb_steps_per_thread});
    }
    ASSERT_EQ(lines_.size(), 11u);
    EXPECT_THAT(lines_.back(), HasSubstr("done 2000/2000"));
}

TEST_F(ProgressLoggerTest, UnknownTotalCountsSteps) {
    {
        ProgressLogger progress{0, "Relaxation rounds"};
        progress.increment();
        progress.increment();
        // The result is appended to the end line after a colon.
        progress.set_result("nothing left to change");
    }
    ASSERT_EQ(lines_.size(), 4u);
    EXPECT_EQ(lines_.front(), "Relaxation rounds: started");
    EXPECT_THAT(lines_[2], StartsWith("Relaxation rounds: 2 done in "));
    EXPECT_THAT(lines_.back(), StartsWith("Relaxation rounds: done 2 in "));
    EXPECT_THAT(lines_.back(), HasSubstr(": nothing left to change"));
    { const ProgressLogger phase{0, "Frame field"}; }
    // With no steps counted, the end line carries no count.
    EXPECT_THAT(lines_.back(), StartsWith("Frame field: done in "));
}

// A program that draws progress itself gets every report, nested tasks
// included, whatever the threshold; the tasks' own lines drop to trace.
TEST_F(ProgressLoggerTest, ObserverReceivesNestedTasksAndTheirResults) {
    std::vector<std::string> reports;
    ProgressLogger::set_observer([&reports](const ProgressReport& report) {
        // Indexes the names by the stage's integer value, so start, step and end map to 0, 1 and 2
        // here.
        constexpr const char* stages[] = {"start", "step", "end"};
        reports.push_back(absl::StrCat(
            stages[static_cast<int>(report.stage)], " ", std::string{report.task}, " ",
            report.nb_steps_done, "/",
            report.nb_steps == NO_ID ? "?" : absl::StrCat(report.nb_steps), " ",
            std::string{report.result}));
    });
    // At the warn threshold the sink gets nothing, yet the observer still receives every report.
    Logger::set_level(Logger::Level::warn);
    {
        ProgressLogger phase{1, "Resampling"};
        {
            ProgressLogger surfaces{0, "surfaces", 2};
            surfaces.increment();
            surfaces.increment();
        }
        phase.set_result("7 surfaces");
    }
    ProgressLogger::set_observer({});
    EXPECT_TRUE(lines_.empty());
    // The nested task's reports fall between its parent's start and end; the step-free parent
    // shows 0/? and carries its result only at its end.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "start Resampling 0/? ", "start surfaces 0/2 ",
                           "step surfaces 1/2 ", "step surfaces 2/2 ",
                           "end surfaces 2/2 ", "end Resampling 0/? 7 surfaces"}));
}

}  // namespace
}  // namespace ostra
